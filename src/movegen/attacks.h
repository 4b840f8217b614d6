// Placeholder: the attack-table owner replaces this file.
#pragma once
void initAttacks();

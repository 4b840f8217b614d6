// Placeholder: the key owner replaces this file.
#pragma once
void initKeys();

// Handlers of the commands that take arguments. words[0] is the command word; count includes it.
#pragma once

#include "uci/engine.h"

void commandPosition(Engine& e, int count, char** words);
void commandGo(Engine& e, int count, char** words);

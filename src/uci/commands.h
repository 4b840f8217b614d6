// Handlers of the commands that take arguments. words[0] is the command word; count includes it.
// line is the whole input line as read, unchanged.
#pragma once
void commandPosition(int count, char** words);
void commandGo(int count, char** words);
void commandSetOption(int count, char** words, const char* line);

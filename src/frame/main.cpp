// Placeholder: the frame owner replaces this file.
int main() { return 0; }

// The program that makes a precompiled header for the test programs (tests/CMakeLists.txt);
// it is never run.
int main() {}

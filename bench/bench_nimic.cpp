// A program that does nothing: what starting any program costs, beside the program's start-up.
int main() {
  return 0;
}

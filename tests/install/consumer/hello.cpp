// hello - a first program against the installed zarvo: write a variable,
// read it back.
#include <iostream>
#include <zarvo.hpp>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "hello.zv";
  {
    ZvFile out(path, ZvFile::zvCreateWithFormat);  // starts in define mode
    ZvVar* v = out.add_var("v", zvTypeInt, out.add_dim("n", 3));
    const int values[] = {1, 2, 3};
    if (!v || !v->add_att("units", "apples") || !v->put(values, 3)) return 1;  // put: now data mode
  }                                                                            // closed here
  ZvFile in(path);                                                             // read-only
  ZvValues* all = in.get_var("v") ? in.get_var("v")->values() : nullptr;
  if (!all) return 1;
  std::cout << "v = " << *all << "\n";  // v = 1, 2, 3
  delete all;
  return 0;
}

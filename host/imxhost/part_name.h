// The names of the temporary files that a run makes beside its output.
#pragma once

#include <functional>
#include <string>

namespace imx {

// A temporary file made beside the output: what made it gave, such as its descriptor, or -1 and
// the system's reason, an errno value.
struct Part {
  int descriptor = -1;
  std::string name;  // empty for one without a name
  int error = 0;
};

// Makes a file of a name that no file has, with `make`, which gives a descriptor or 0, or the
// negated errno value, and -EEXIST where the name is taken. The names are as long whatever the name
// of the output, and named for the program that made them, should it be killed before it can remove
// them: imxhost- and eight hex digits, with .part.
Part MakeNamed(const std::function<int(const std::string&)>& make);

}  // namespace imx

#include "tools/fastool/fastool.h"
int CmdInit(const std::vector<std::string>&) { return 1; }

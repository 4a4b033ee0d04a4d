// `drapeon demo [DIR]`: writes a built-in shot (an Alembic scene with a camera moving around a
// textured mesh, and a plate sequence made by rewrapping a built-in texture through the effect),
// renders it back with unwrap and rewrap, measures how closely the round trip returns the texture,
// and says where everything is and what to look at.
#pragma once

#include <string>
#include <vector>

namespace cli {

int runDemoCommand(const std::vector<std::string>& args);

}  // namespace cli

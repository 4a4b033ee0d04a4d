// `drapeon farm slurm [render options] --tasks N ...`: writes the sbatch script that renders a shot
// as a Slurm job array, and with --submit submits it and prints the job id.
#pragma once

#include <string>
#include <vector>

namespace cli {

int runFarmCommand(const std::vector<std::string>& args);

}  // namespace cli

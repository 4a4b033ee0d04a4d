// The sbatch script of a shot rendered as a Slurm job array: task I renders part I of N of the
// frames and skips frames already written, so re-running a task finishes only what is missing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct SlurmJob {
    std::string name;  // job name (slurmJobName): letters, digits, '.', '_', '-'
    int tasks = 1;     // array tasks 0 .. tasks - 1
    int cpusPerTask = 1;
    std::optional<std::string> partition;    // checked by checkSlurmPartition
    std::optional<std::string> timeLimit;    // checked by checkSlurmTime
    std::vector<std::string> renderCommand;  // drapeon's absolute path, "render", its options
    std::string logFolder;                   // absolute; one log per task, named after `name`
    std::string scriptPath;                  // absolute; where the script is written (for its comments)
    std::string what;                        // what it renders, for the opening comment
};

// The script's text. Every word that came from the user is quoted for bash; #SBATCH lines, which
// sbatch reads without a shell, hold only checked values.
std::string slurmScript(const SlurmJob& job);

// A job name made of `text`: other characters become '_'.
std::string slurmJobName(const std::string& text);

// Throw UsageError unless the value is a plain partition list ("gpu", "short,long") or time limit
// ("90", "4:00:00", "1-12", "UNLIMITED").
void checkSlurmPartition(const std::string& option, const std::string& value);
void checkSlurmTime(const std::string& option, const std::string& value);

// Marks a script as one this tool wrote, so writing it again may replace it.
inline constexpr const char* kSlurmScriptMarker = "# Written by drapeon farm slurm.";

}  // namespace cli

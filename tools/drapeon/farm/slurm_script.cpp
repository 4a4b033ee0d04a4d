#include "drapeon/farm/slurm_script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "drapeon/cli_error.h"
#include "drapeon/farm/shell_quote.h"

namespace cli {
namespace {

bool onlyChars(const std::string& text, const std::string& allowed) {
    // True only for non-empty text made of letters, digits and the allowed characters.
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || allowed.find(c) != std::string::npos;
    });
}

}  // namespace

std::string slurmJobName(const std::string& text) {
    std::string name;
    // Each character is checked alone and anything else becomes '_': "shot 10/v2" gives
    // "shot_10_v2".
    for (char c : text) name += onlyChars(std::string(1, c), "._-") ? c : '_';
    if (name.size() > 64) name.resize(64);
    // Cut to 64 characters; empty text gives "drapeon".
    return name.empty() ? "drapeon" : name;
}

void checkSlurmPartition(const std::string& option, const std::string& value) {
    if (!onlyChars(value, "._-,"))
        throw UsageError(option + ": \"" + value +
                         "\" is not a partition name (letters, digits, . _ - ; several as a,b)");
}

void checkSlurmTime(const std::string& option, const std::string& value) {
    if (value == "UNLIMITED" || value == "INFINITE") return;
    // Only the characters and the leading digit are checked: "90", "2:00:00" and "1-12:00:00"
    // pass, while ":30" and "2h" are rejected.
    if (!std::all_of(
            value.begin(), value.end(),
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ':' || c == '-'; }) ||
        value.empty() || !std::isdigit(static_cast<unsigned char>(value.front())))
        throw UsageError(option + ": \"" + value +
                         "\" is not a Slurm time limit (minutes, H:MM:SS, D-HH:MM:SS or UNLIMITED)");
}

std::string slurmScript(const SlurmJob& job) {
    const std::string tasks = std::to_string(job.tasks);
    const std::string script = shellQuote(job.scriptPath);
    std::ostringstream s;
    s << "#!/bin/bash\n"
      << "# Renders " << shellQuote(job.what) << " through Drapeon as a Slurm job array of " << tasks
      << " task" << (job.tasks == 1 ? "" : "s") << ":\n"
      << "# task I renders part I of the frames and skips the frames already written, so running a task\n"
      << "# again (or the whole array) renders only what is missing.\n"
      << kSlurmScriptMarker << "\n"
      << "#   submit:        sbatch " << script << "\n"
      << "#   watch:         squeue --me; sacct -j JOBID\n"
      << "#   redo task 2:   sbatch --array=2 " << script << "\n"
      << "#   logs:          " << shellQuote(job.logFolder) << "\n"
      << "#SBATCH --job-name=" << job.name << "\n"
      << "#SBATCH --array=0-" << job.tasks - 1 << "\n"
      << "#SBATCH --ntasks=1\n"
      << "#SBATCH --cpus-per-task=" << job.cpusPerTask << "\n";
    // Partition and time lines appear only when given, leaving Slurm's own defaults otherwise.
    if (job.partition) s << "#SBATCH --partition=" << *job.partition << "\n";
    if (job.timeLimit) s << "#SBATCH --time=" << *job.timeLimit << "\n";
    // Each task writes its own log below; paths on #SBATCH lines cannot be quoted safely.
    s << "#SBATCH --output=/dev/null\n"
      << "#SBATCH --error=/dev/null\n"
      << "set -u\n"
      << ": \"${SLURM_ARRAY_TASK_ID:?this script is a Slurm job array: submit it with sbatch}\"\n"
      << "\n"
      << "logs=" << shellQuote(job.logFolder) << "\n"
      << "mkdir -p -- \"$logs\"\n"
      << "exec >\"$logs/" << job.name << ".${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.log\" 2>&1\n"
      << "\n"
      << "exec";
    for (size_t i = 0; i < job.renderCommand.size(); ++i) {
        const std::string& word = job.renderCommand[i];
        // One option and its value a line, for reading.
        const bool newLine = i >= 2 && word.rfind("--", 0) == 0;
        s << (newLine ? " \\\n    " : " ") << shellQuote(word);
    }
    // The task's array id picks its chunk, and --skip-existing passes over frames already written.
    s << " \\\n    --chunk \"${SLURM_ARRAY_TASK_ID}/" << tasks << "\" --skip-existing\n";
    return s.str();
}

}  // namespace cli

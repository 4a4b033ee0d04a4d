/*
 * Turns a `drapeon render` call into a Slurm job-array script and can also submit it. It parses
 * the farm options together with the render options and plans the whole shot the same way each
 * task will, so that mistakes show up before anything is written. It counts the frames still
 * missing and caps the task count at the number of frames. Each task's render command keeps the
 * given options, uses absolute paths for files and pins the frame range. The script is written
 * atomically, but only over a missing file or an earlier script of this command. With --submit it
 * runs sbatch without a shell and prints only the job id on stdout; all status text goes to
 * stderr.
 */
#include "drapeon/commands/farm_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "drapeon/cli_error.h"
#include "drapeon/commands/render_command.h"
#include "drapeon/farm/shell_quote.h"
#include "drapeon/farm/slurm_script.h"
#include "drapeon/image_io/atomic_file.h"
#include "drapeon/option_parser.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/sequence_pattern.h"

// The process environment, passed to posix_spawnp so that sbatch inherits PATH and any Slurm
// settings.
extern char** environ;

namespace cli {
namespace {
namespace fs = std::filesystem;

// Slurm's default MaxArraySize allows indexes 0 to 1000.
constexpr int kMaxTasks = 1000;

// Options of `drapeon render` that are files: the script names them by absolute path, since its
// tasks start in whatever folder the cluster gives them.
const std::set<std::string> kPathOptions = {"scene", "comp", "plate", "out", "rewrap-source"};
// Options of `drapeon render` the script does not pass on: it sets the part and the skipping for
// each task itself, --time here is Slurm's time limit (a still plate at a given time is one frame,
// no work for a farm), and --overwrite is refused (tasks keep what is written).
const std::set<std::string> kNotPassedOn = {"chunk", "skip-existing", "time", "overwrite"};

// The farm's own options come first, then every render option except --chunk and --time: the farm
// sets the chunk for each task, and its own --time means Slurm's time limit. --overwrite stays
// parseable only so that runSlurm can refuse it with a clear message.
std::vector<OptionSpec> farmOptionSpecs() {
    std::vector<OptionSpec> specs = {
        {"tasks", "N", "split the frames among N array tasks (required; 1 to 1000)"},
        {"partition", "P", "Slurm partition(s) to run in (default: the cluster's)"},
        {"time", "T", "time limit of each task: minutes, H:MM:SS or D-HH:MM:SS (default: the partition's)"},
        {"script", "FILE", "where to write the sbatch script (default: OUT's folder/NAME.sbatch)"},
        {"submit", "", "submit the script with sbatch and print the job id"},
    };
    for (const OptionSpec& s : renderOptionSpecs())
        if (s.name != "chunk" && s.name != "time") specs.push_back(s);
    return specs;
}

std::string farmHelp() {
    return "Usage: drapeon farm slurm --scene FILE.abc --plate SEQ --out SEQ --tasks N [options]\n"
           "       drapeon farm slurm --comp FILE.json --plate SEQ --out SEQ --tasks N [options]\n"
           "\n"
           "Writes an sbatch script that renders the shot on a Slurm cluster as a job array of N tasks:\n"
           "task I runs drapeon render with the same options and --chunk I/N --skip-existing, so each\n"
           "renders its part of the frames, and a task run again renders only the frames still missing.\n"
           "Each task logs to its own file in a logs folder beside the script. The shot is checked here\n"
           "first; the script names every file by absolute path, so the cluster's machines must see this\n"
           "drapeon, the scene (or composition file), the plates and the output folder at the same paths.\n"
           "\n"
           "Options (and those of drapeon render but --chunk, --time and --overwrite):\n" +
           describeOptions(farmOptionSpecs()) +
           "\n"
           "Examples:\n"
           "  drapeon farm slurm --scene shot.abc --plate plate.####.exr --out unwrap/u.####.exr \\\n"
           "      --tasks 20 --time 1:00:00 --submit\n"
           "  squeue --me                       # watch; sacct -j JOBID for finished tasks\n"
           "  sbatch --array=7 unwrap/u.sbatch  # run task 7 again: it renders only what is missing\n";
}

// The output pattern's name without the frame placeholder: "unwrap.####.exr" -> "unwrap".
std::string shotName(const std::string& out) {
    // "out/unwrap.####.exr" has the prefix "out/unwrap.", whose file name "unwrap." loses its
    // trailing '.' to give "unwrap". A single file "out/final.exr" gives its stem, "final".
    // Trimming that leaves nothing falls back to "drapeon".
    const SequencePattern p = parseSequencePattern(out);
    std::string name = fs::path(p.isSequence ? p.prefix : out).filename().string();
    if (!p.isSequence) name = fs::path(name).stem().string();
    while (!name.empty() && (name.back() == '.' || name.back() == '_' || name.back() == '-')) name.pop_back();
    return name.empty() ? "drapeon" : name;
}

std::string absolutePath(const std::string& path) {
    // Resolved against the current folder. lexically_normal removes "." and ".." from the text
    // without looking at the filesystem.
    return fs::absolute(path).lexically_normal().string();
}

std::string thisProgram() {
    std::error_code ec;
    // A Linux /proc link to the running executable, so the script calls the same drapeon that
    // checked the shot.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw CliError("cannot find this program's own path to put in the script: " + ec.message());
    return self.string();
}

// A file already there may be replaced only when it is an earlier script of ours.
void checkScriptReplaceable(const std::string& path) {
    // A missing file may be written. Otherwise only the first 8 lines are searched for the script
    // marker, and an error from exists counts as the file being absent.
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < 8 && std::getline(in, line); ++i)
        if (line == kSlurmScriptMarker) return;
    throw CliError("script " + path +
                   " exists and was not written by drapeon farm slurm (choose another --script)");
}

// Runs `sbatch --parsable SCRIPT` (no shell) and returns the job id it prints.
std::string submit(const std::string& script) {
    // O_CLOEXEC keeps both pipe ends out of sbatch. The dup2 onto its stdout creates a new
    // descriptor, and that one stays open in the child.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw CliError(std::string("cannot run sbatch: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // `words` owns the strings that argv points into, so it must outlive the posix_spawnp call.
    std::vector<std::string> words = {"sbatch", "--parsable", script};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for sbatch and returns an error number instead of setting errno; ENOENT gets a
    // hint about the Slurm client.
    const int spawned = posix_spawnp(&pid, "sbatch", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw CliError("cannot run sbatch: " + std::string(std::strerror(spawned)) +
                       (spawned == ENOENT ? " (is Slurm's client installed and on PATH?)" : "") +
                       "; the script is written: " + script);
    }
    std::string output;
    char buffer[4096];
    // Reads until end of file and retries after EINTR. Output past 64 KiB is dropped, but the pipe
    // is still drained so sbatch never blocks on a full pipe.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (output.size() < 65536) output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Retries after EINTR so that the child's real exit status is collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw CliError("sbatch refused the job (" +
                       (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                          : "ended by signal " + std::to_string(WTERMSIG(status))) +
                       "); the script is written: " + script);
    // "12345" or "12345;cluster".
    const std::string id = output.substr(0, output.find_first_of(";\n"));
    // Anything empty or not made only of digits is rejected, quoting at most 200 characters of
    // what sbatch printed.
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw CliError("sbatch answered \"" + output.substr(0, 200) +
                       "\", not a job id; the script is written: " + script);
    return id;
}

int runSlurm(const std::vector<std::string>& args) {
    const std::vector<OptionSpec> specs = farmOptionSpecs();
    const ParsedArgs parsed = parseArgs(args, specs, "drapeon farm slurm");
    if (parsed.help) {
        std::fputs(farmHelp().c_str(), stdout);
        return 0;
    }
    if (!parsed.get("tasks")) throw UsageError("--tasks is required (see drapeon farm slurm --help)");
    // Limited to 1..kMaxTasks, matching the array indexes Slurm allows by default.
    int tasks = readInt("--tasks", *parsed.get("tasks"), 1, kMaxTasks);
    SlurmJob job;
    if (auto v = parsed.get("partition")) {
        checkSlurmPartition("--partition", *v);
        job.partition = *v;
    }
    if (auto v = parsed.get("time")) {
        checkSlurmTime("--time", *v);
        job.timeLimit = *v;
    }

    if (parsed.has("overwrite"))
        throw UsageError(
            "--overwrite does not go with a farm: its tasks keep the frames already written, so that a task "
            "can run again; remove the frames to render them anew");

    // The whole shot is checked here, as each task will check it, before anything is written.
    ParsedArgs renderArgs = parsed;
    renderArgs.values.erase("time");
    RenderOptions options = readRenderOptions(renderArgs);
    RenderOptions whole = options;
    // Planning with overwrite on and skipping off lists every frame of the shot, written or not,
    // so the count below covers the whole shot.
    whole.overwrite = true;  // plan every frame, written or not
    whole.skipExisting = false;
    const RenderPlan plan = prepareRender(whole);
    int missing = 0;
    for (const FrameJob& f : plan.jobs) {
        std::error_code ec;
        // exists returns false on an error, so a frame whose state cannot be read counts as
        // missing.
        if (!fs::exists(f.outPath, ec)) ++missing;
    }
    if (missing == 0) {
        std::fprintf(stderr, "drapeon farm: nothing to render: every frame is already in %s\n",
                     options.out.c_str());
        return 0;
    }
    // More tasks than frames would leave tasks with nothing to do: 10 frames with --tasks 20 runs
    // 10 tasks.
    if (tasks > plan.framesInShot) {
        std::fprintf(stderr, "drapeon farm: the shot has %d frame%s: using %d task%s, not %d\n",
                     plan.framesInShot, plan.framesInShot == 1 ? "" : "s", plan.framesInShot,
                     plan.framesInShot == 1 ? "" : "s", tasks);
        tasks = plan.framesInShot;
    }

    // The render command of every task: the options as given, files by absolute path, and the
    // frames and their placement in time pinned as they are now, so tasks agree on the parts even
    // when frames are added to the plate folder while the job waits.
    job.renderCommand = {thisProgram(), "render"};
    for (const OptionSpec& spec : renderOptionSpecs()) {
        // Skips options the farm sets itself and options that were not given. A flag (one with no
        // value name) is passed without a value.
        if (kNotPassedOn.count(spec.name) || !parsed.has(spec.name)) continue;
        job.renderCommand.push_back("--" + spec.name);
        if (spec.valueName.empty()) continue;
        const std::string value = *parsed.get(spec.name);
        job.renderCommand.push_back(kPathOptions.count(spec.name) ? absolutePath(value) : value);
    }
    // Fixes the frame range and start frame as planned now, for example "--frames 1001-1100". jobs
    // is not empty here, because at least one frame is missing.
    if (parseSequencePattern(options.plate).isSequence) {
        if (!parsed.has("frames"))
            job.renderCommand.insert(job.renderCommand.end(),
                                     {"--frames", std::to_string(plan.jobs.front().frame) + "-" +
                                                      std::to_string(plan.jobs.back().frame)});
        if (!parsed.has("start-frame"))
            job.renderCommand.insert(job.renderCommand.end(),
                                     {"--start-frame", std::to_string(plan.startFrame)});
    }

    const std::string out = absolutePath(options.out);
    const std::string name = shotName(options.out);
    const SequencePattern outPattern = parseSequencePattern(out);
    // The folder of the output frames: the parent of the prefix for a sequence, or of the file
    // itself for a single output.
    const fs::path outFolder = fs::path(outPattern.isSequence ? outPattern.prefix : out).parent_path();
    // The default script sits beside the output, for example /shots/unwrap/unwrap.sbatch for
    // /shots/unwrap/unwrap.####.exr.
    job.scriptPath = absolutePath(parsed.get("script").value_or((outFolder / (name + ".sbatch")).string()));
    job.logFolder = (fs::path(job.scriptPath).parent_path() / "logs").string();
    job.name = slurmJobName(name);
    job.tasks = tasks;
    // The CPU count follows options.threads only when --threads was given explicitly; a default
    // thread count is not used here.
    job.cpusPerTask =
        parsed.has("threads") ? options.threads : 1;  // one CPU a task unless --threads asks for more
    job.what = out;

    // The check runs before the log folder is created or anything is written, so a refused script
    // leaves the disk unchanged.
    checkScriptReplaceable(job.scriptPath);
    std::error_code ec;
    fs::create_directories(job.logFolder, ec);
    if (ec) throw CliError("cannot create the log folder " + job.logFolder + ": " + ec.message());
    {
        // Replacing is allowed because the check above has already accepted any existing file.
        // close before the state test makes sure a failed final write is caught before commit.
        AtomicFile file(job.scriptPath, true);
        std::ofstream text(file.tempPath(), std::ios::binary);
        text << slurmScript(job);
        text.close();
        if (!text) throw CliError("cannot write " + job.scriptPath);
        file.commit();
    }
    std::fprintf(stderr,
                 "drapeon farm: wrote %s: %d task%s for %d frame%s (%d still to render), logs in %s\n",
                 job.scriptPath.c_str(), tasks, tasks == 1 ? "" : "s", plan.framesInShot,
                 plan.framesInShot == 1 ? "" : "s", missing, job.logFolder.c_str());
    if (!parsed.has("submit")) {
        // The path is shell-quoted so that the printed command can be pasted even when the path
        // contains spaces.
        std::fprintf(stderr, "drapeon farm: submit it with: sbatch %s\n", shellQuote(job.scriptPath).c_str());
        return 0;
    }
    const std::string id = submit(job.scriptPath);
    // Only the job id goes to stdout, flushed before the stderr note, so scripts can capture it
    // directly.
    std::printf("%s\n", id.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "drapeon farm: submitted job %s; watch it with: squeue -j %s\n", id.c_str(),
                 id.c_str());
    return 0;
}

}  // namespace

int runFarmCommand(const std::vector<std::string>& args) {
    // With no arguments the help goes to stderr with exit status 2, as for a usage error; an
    // explicit --help prints it to stdout with status 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(farmHelp().c_str(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] != "slurm")
        throw UsageError("unknown farm \"" + args[0] + "\" (farms: slurm; see drapeon farm --help)");
    return runSlurm(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace cli

// Rendering on a Slurm farm without a cluster: quoting for bash, the job-array script run as a task
// would run it, and `drapeon farm slurm` with a stand-in sbatch. (tests/farm/ runs a real cluster.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "drapeon/cli_error.h"
#include "drapeon/farm/shell_quote.h"
#include "drapeon/farm/slurm_script.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace cli {
namespace {
namespace fs = std::filesystem;
using clitest::runProgram;
using clitest::runTool;
using clitest::ToolRun;

// Names someone could give a file, a folder or an option value, each trying to break out of quoting.
const std::vector<std::string> kHostileWords = {
    "plain",
    "with space",
    "it's",
    "\"double\"",
    "$(touch pwned)",
    "`touch pwned`",
    "${HOME}",
    "a;touch pwned",
    "line\nbreak",
    "tab\there",
    "back\\slash",
    "'",
    "\\'",
    "$'x'",
    "*",
    "~",
    "-dash",
    "",
    "new\n$(touch pwned)\n",
    "caf\xc3\xa9",
    "\x01\x7f",
    "!bang",
    "#hash",
    "a=b",
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program that writes its arguments, NUL-terminated, to the file named by ARGS_OUT.
std::string writeArgumentDumper(const clitest::TempFolder& dir) {
    const std::string path = dir / "dump-args";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ARGS_OUT\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

std::vector<std::string> splitNul(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Every hostile word goes through shellCommand and then bash, and must come back unchanged. A word
// that ran as code would instead leave a file named pwned in the folder.
TEST(ShellQuote, BashReadsEveryWordBackExactlyAndRunsNothing) {
    clitest::TempFolder dir;
    const std::string dumper = writeArgumentDumper(dir);
    std::vector<std::string> command = {dumper};
    command.insert(command.end(), kHostileWords.begin(), kHostileWords.end());
    // shellCommand quotes each element and joins them into one bash command line. The dumper path
    // comes first and the hostile words follow as separate arguments.
    const std::string line = shellCommand(command);
    // Several words hold newlines, so the quoting must encode them rather than pass them through
    // literally.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a quoted command stays on one line";
    // env sets ARGS_OUT for the dumper, and bash -c first changes into the temporary folder. Any
    // substitution that escaped quoting would therefore create dir/pwned, which is checked below.
    const ToolRun run = runProgram("/usr/bin/env", {"ARGS_OUT=" + (dir / "args"), "/bin/bash", "-c",
                                                    "cd " + shellQuote(dir.path().string()) + " && " + line});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The match is exact and in order. It covers the empty word, the lone quote, the control bytes
    // and the non-ASCII bytes, each read back as exactly one argument.
    EXPECT_EQ(splitNul(slurp(dir / "args")), kHostileWords);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A word made only of characters such as '/', '.', '_' and '#' is returned as it was given,
    // with no quotes added.
    EXPECT_EQ(shellQuote("/shots/a_b/u.####.exr"), "/shots/a_b/u.####.exr") << "plain paths stay readable";
}

TEST(SlurmScript, ATaskRunsTheRenderWithItsPartAndLogsBesideTheScript) {
    clitest::TempFolder dir;
    const std::string dumper = writeArgumentDumper(dir);
    // Every path in the job lives under this folder, whose name mixes a substitution, both quote
    // kinds, backticks and a newline.
    const fs::path hostile = dir.path() / "shots $(touch pwned) 'a' \"b\" `c`\nnext";
    fs::create_directories(hostile);
    SlurmJob job;
    // Each unsafe character of the name becomes an underscore. For example, "u $(x)" turns into
    // "u___x_", with the space, '$', '(' and ')' each replaced.
    job.name = slurmJobName("u $(x)");
    // The array is zero-based, so 4 tasks give --array=0-3 below.
    job.tasks = 4;
    job.cpusPerTask = 2;
    job.partition = "short,long";
    job.timeLimit = "1-02:00:00";
    job.scriptPath = (hostile / "u.sbatch").string();
    job.logFolder = (hostile / "logs").string();
    job.what = (hostile / "u.####.png").string();
    // The dumper stands where the render program would, so the script's final command line is
    // recorded rather than run.
    job.renderCommand = {dumper, "render", "--scene", (hostile / "scene.abc").string(), "--out", job.what};
    for (const std::string& w : kHostileWords)
        job.renderCommand.insert(job.renderCommand.end(), {"--geometry", w});
    // The script is written inside the hostile folder, so the script's own location must also
    // survive quoting.
    const std::string script = slurmScript(job);
    std::ofstream(job.scriptPath) << script;

    // What sbatch reads: directives with checked values only, none of the hostile text.
    std::vector<std::string> directives;
    // A prefix test: rfind from position 0 matches only lines that start with #SBATCH.
    for (const std::string& line : clitest::lines(script))
        if (line.rfind("#SBATCH", 0) == 0) directives.push_back(line);
    // Only these eight directives may appear. Each array element is one task with the given CPUs.
    // Slurm's own output and error go to /dev/null, so the log checked below must come from the
    // script itself.
    EXPECT_EQ(directives,
              (std::vector<std::string>{"#SBATCH --job-name=u___x_", "#SBATCH --array=0-3",
                                        "#SBATCH --ntasks=1", "#SBATCH --cpus-per-task=2",
                                        "#SBATCH --partition=short,long", "#SBATCH --time=1-02:00:00",
                                        "#SBATCH --output=/dev/null", "#SBATCH --error=/dev/null"}));

    // Run as Slurm runs task 2 of job 77.
    const ToolRun run = runProgram("/usr/bin/env", {"ARGS_OUT=" + (dir / "args"), "SLURM_ARRAY_JOB_ID=77",
                                                    "SLURM_ARRAY_TASK_ID=2", "/bin/bash", job.scriptPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The dumper's "$@" excludes its own path, so the first element is dropped.
    std::vector<std::string> expected = job.renderCommand;
    expected.erase(expected.begin());  // the program itself
    // The script appends the part as task id over task count, here "2/4" from
    // SLURM_ARRAY_TASK_ID=2 and 4 tasks. It also adds --skip-existing.
    expected.insert(expected.end(), {"--chunk", "2/4", "--skip-existing"});
    EXPECT_EQ(splitNul(slurp(dir / "args")), expected);
    // The log name is the job name, then the array job id and task id: "u___x_" + ".77_2.log".
    EXPECT_TRUE(fs::exists(hostile / "logs" / "u___x_.77_2.log"));
    // Both the working folder and the hostile folder are checked, since an escaped command could
    // run in either.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(hostile / "pwned"));

    // Outside Slurm it refuses plainly instead of rendering everything.
    const ToolRun outside = runProgram("/bin/bash", {job.scriptPath});
    EXPECT_NE(outside.exitCode, 0);
    EXPECT_NE(outside.err.find("submit it with sbatch"), std::string::npos) << outside.err;
}

// Values are refused before they can reach a directive line. The refused cases include empty
// values, spaces, newlines, substitutions, '#' and quotes.
TEST(SlurmScript, PartitionAndTimeTakeOnlyWhatSbatchUnderstands) {
    for (const char* ok : {"gpu", "short,long", "a.b_c-d"})
        EXPECT_NO_THROW(checkSlurmPartition("--partition", ok));
    for (const char* bad : {"", "a b", "a\nb", "$(x)", "a#b", "\"a\""})
        EXPECT_THROW(checkSlurmPartition("--partition", bad), UsageError) << bad;
    for (const char* ok : {"90", "4:00:00", "1-12", "2-03:04:05", "UNLIMITED"})
        EXPECT_NO_THROW(checkSlurmTime("--time", ok));
    // The last bad value tries to start a second #SBATCH line through a newline.
    for (const char* bad : {"", "1h", "-5", "1 2", "$(x)", "4:00\n#SBATCH --x"})
        EXPECT_THROW(checkSlurmTime("--time", bad), UsageError) << bad;
}

// `drapeon farm slurm` on the demo shot, with a stand-in sbatch that records how it was called.
TEST(FarmCommand, WritesTheScriptSubmitsItAndATaskRendersItsPart) {
    clitest::TempFolder dir;
    // The demo writes a three-frame shot with scene, plate and unwrap frames under dir/demo; the
    // later steps read these.
    ASSERT_EQ(runTool({"demo", "--frames", "3", "--device", "cpu", "--quiet", dir / "demo"}).exitCode, 0);
    fs::create_directory(dir / "bin");
    // The sbatch placed in bin records its arguments, NUL-separated, in bin/sbatch.args. It then
    // prints "4242;cluster", the job-id-then-cluster form that --parsable asks for.
    std::ofstream(dir / "bin/sbatch")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n"
           "echo '4242;cluster'\n";
    fs::permissions(dir / "bin/sbatch", fs::perms::owner_all);
    // The output folder name contains a substitution and quotes.
    const fs::path out = dir.path() / "out $(touch pwned) 'q'";
    fs::create_directory(out);
    // Putting bin first on PATH makes the tool find the recording sbatch. This base command only
    // writes the script; --submit is added for the first run.
    const std::vector<std::string> farm = {"/usr/bin/env",
                                           "PATH=" + (dir / "bin") + ":/usr/bin:/bin",
                                           DRAPEON_CLI_BINARY,
                                           "farm",
                                           "slurm",
                                           "--scene",
                                           dir / "demo/scene.abc",
                                           "--plate",
                                           dir / "demo/plate/plate.####.png",
                                           "--out",
                                           (out / "u.####.png").string(),
                                           "--device",
                                           "cpu",
                                           "--tasks",
                                           "5",
                                           "--time",
                                           "1:00:00"};
    std::vector<std::string> submitted = farm;
    submitted.push_back("--submit");
    const ToolRun run = runProgram(submitted.front(), {submitted.begin() + 1, submitted.end()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the job id before ';' reaches stdout.
    EXPECT_EQ(run.out, "4242\n");
    // The task count is clamped to the frame count: 5 requested, 3 frames, so 3 tasks and
    // --array=0-2.
    EXPECT_NE(run.err.find("the shot has 3 frames: using 3 tasks, not 5"), std::string::npos) << run.err;
    // By default the script is named after the output pattern and placed beside it: "u.####.png"
    // gives "u.sbatch".
    const std::string script = (out / "u.sbatch").string();
    // sbatch receives exactly these two arguments and nothing taken from the shot.
    EXPECT_EQ(splitNul(slurp(dir / "bin/sbatch.args")), (std::vector<std::string>{"--parsable", script}));
    EXPECT_NE(slurp(script).find("#SBATCH --array=0-2\n"), std::string::npos);
    EXPECT_NE(slurp(script).find("#SBATCH --time=1:00:00\n"), std::string::npos);  // Slurm's, not the plate's

    // Task 1 of 3, run as Slurm would: the real tool renders frame 2 alone and logs beside the script.
    const ToolRun task =
        runProgram("/usr/bin/env", {"SLURM_ARRAY_JOB_ID=9", "SLURM_ARRAY_TASK_ID=1", "/bin/bash", script});
    // On failure the task's own log is shown, as that is where its output went.
    ASSERT_EQ(task.exitCode, 0) << slurp((out / "logs/u.9_1.log").string());
    EXPECT_FALSE(fs::exists(out / "u.0001.png"));
    // The same bytes as the demo's own unwrap of the whole shot.
    EXPECT_EQ(slurp((out / "u.0002.png").string()), slurp(dir / "demo/unwrap/unwrap.0002.png"));
    EXPECT_FALSE(fs::exists(out / "u.0003.png"));
    EXPECT_NE(slurp((out / "logs/u.9_1.log").string()).find("wrote 1 frame"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(out / "pwned"));

    // Written again, the script replaces its earlier self, never a file of someone else's.
    EXPECT_EQ(runProgram(farm.front(), {farm.begin() + 1, farm.end()}).exitCode, 0);
    // This file has no mark of the tool, so naming it with --script must be refused and the file
    // left byte for byte.
    std::ofstream(dir / "notes.sbatch") << "#!/bin/bash\nmine\n";
    std::vector<std::string> foreign = farm;
    foreign.insert(foreign.end(), {"--script", dir / "notes.sbatch"});
    const ToolRun refused = runProgram(foreign.front(), {foreign.begin() + 1, foreign.end()});
    // This refusal is an exit code of 1, while the usage mistakes below give 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("was not written by drapeon farm slurm"), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(dir / "notes.sbatch"), "#!/bin/bash\nmine\n");
}

// A composition shot goes to the farm like an Alembic one; its file, given relative to where the
// farm command ran, is found by a task that starts elsewhere.
TEST(FarmCommand, ACompositionShotRendersOnTheFarm) {
    clitest::TempFolder dir;
    ASSERT_EQ(runTool({"demo", "--frames", "3", "--device", "cpu", "--quiet", dir / "demo"}).exitCode, 0);
    fs::create_directory(dir / "farm");
    // env -C starts the tool in dir, so every path given here is relative to it.
    const ToolRun farm = runProgram("/usr/bin/env", {"-C", dir.path().string(), DRAPEON_CLI_BINARY, "farm", "slurm", "--comp",
                                                     "demo/comp/shot.json", "--plate", "demo/comp/plate/plate.####.png",
                                                     "--out", "farm/c.####.png", "--device", "cpu", "--tasks", "2"});
    ASSERT_EQ(farm.exitCode, 0) << farm.err;
    const std::string script = dir / "farm/c.sbatch";
    // The script holds the comp file's absolute path, resolved against the folder the farm command
    // ran in.
    EXPECT_NE(slurp(script).find(dir / "demo/comp/shot.json"), std::string::npos) << slurp(script);

    const ToolRun task = runProgram(
        "/usr/bin/env", {"-C", "/", "SLURM_ARRAY_JOB_ID=9", "SLURM_ARRAY_TASK_ID=1", "/bin/bash", script});
    ASSERT_EQ(task.exitCode, 0) << slurp(dir / "farm/logs/c.9_1.log");
    // Two tasks over 3 frames give part 0 frame 1 and part 1 frames 2 and 3.
    EXPECT_FALSE(fs::exists(dir / "farm/c.0001.png"));  // task 0's part
    for (const char* frame : {"0002", "0003"})
        EXPECT_EQ(slurp(dir / ("farm/c." + std::string(frame) + ".png")),
                  slurp(dir / ("demo/comp/unwrap/unwrap." + std::string(frame) + ".png")));
}

// Each case must exit with 2 and name its mistake on stderr.
TEST(FarmCommand, MistakesAreRefusedInOneLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"farm"}, "Usage: drapeon farm slurm"},
        {{"farm", "pbs"}, "unknown farm \"pbs\""},
        {{"farm", "slurm", "--scene", "s.abc"}, "--tasks is required"},
        {{"farm", "slurm", "--tasks", "0"}, "--tasks: \"0\" is out of range"},
        {{"farm", "slurm", "--tasks", "2", "--partition", "a b"}, "is not a partition name"},
        {{"farm", "slurm", "--tasks", "2", "--time", "$(reboot)"}, "is not a Slurm time limit"},
        {{"farm", "slurm", "--tasks", "2", "--chunk", "0/2"}, "unknown option --chunk"},
        {{"farm", "slurm", "--tasks", "2", "--overwrite"}, "--overwrite does not go with a farm"},
        {{"render", "--scene", "s.abc", "--plate", "p.png", "--out", "o.png", "--chunk", "4/4"},
         "--chunk: part 4 of 4 does not exist"},
    };
    for (const auto& [args, says] : cases) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace cli

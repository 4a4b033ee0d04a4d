// How a render ends when it is interrupted (Ctrl-C, or SIGTERM from a scheduler cancelling the job):
// frames being written are abandoned and their temporary files removed, complete frames stay, one
// line says how many frames were written and how to continue, and the process ends by the signal,
// so its exit status is 130 (SIGINT) or 143 (SIGTERM) and a calling script stops too.
#pragma once

namespace cli {

// Installs the handlers for SIGINT and SIGTERM, and ignores SIGXFSZ so that a file-size limit fails
// a write instead of killing the process. Call once, before any output file is started.
void handleInterruptions();

// While one of these lives, an interruption reports "N of TOTAL frames written" for the frames
// counted with countWrittenFrame(). One render at a time.
class InterruptionReport {
  public:
    // `label` names the command in the line ("drapeon render"); `progressLineOpen` says a progress
    // line may be unfinished on stderr (a terminal), so the report starts on a new line.
    InterruptionReport(const char* label, int totalFrames, bool progressLineOpen);
    ~InterruptionReport();
    InterruptionReport(const InterruptionReport&) = delete;
    InterruptionReport& operator=(const InterruptionReport&) = delete;

    int framesWritten() const;
    int totalFrames() const;
};

// Counts one complete output frame towards the report (if a render is being reported).
void countWrittenFrame();

}  // namespace cli

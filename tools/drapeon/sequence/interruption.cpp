#include "drapeon/sequence/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "drapeon/image_io/atomic_file.h"

namespace cli {
namespace {

// What the handler reads: only lock-free atomics and a fixed buffer written before `g_active` is set.
std::atomic<bool> g_active{false};
std::atomic<int> g_written{0};
std::atomic<int> g_total{0};
std::atomic<bool> g_newLineFirst{false};
char g_label[64];

// write() until done, ignoring failures: nothing else can be done from a handler.
void writeAll(const char* text, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}
void writeText(const char* text) {
    writeAll(text, std::strlen(text));
}
void writeNumber(int value) {
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < static_cast<int>(sizeof digits));
    char text[16];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    writeAll(text, static_cast<size_t>(n));
}

extern "C" void onInterruption(int signal) {
    removeTemporaryFiles();
    if (g_active.load()) {
        if (g_newLineFirst.load()) writeText("\n");
        const int written = g_written.load();
        writeText(g_label);
        writeText(": interrupted: ");
        writeNumber(written);
        writeText(" of ");
        writeNumber(g_total.load());
        writeText(g_total.load() == 1 ? " frame written" : " frames written");
        writeText(", each complete; to continue, run the same command with --skip-existing\n");
    }
    // End as the signal says, so the exit status (and a calling shell) sees the interruption.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void handleInterruptions() {
    struct sigaction action {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is being handled waits; the handler ends the process anyway.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Past a file-size limit (ulimit -f) a write then fails like a full disk, and the frame is
    // abandoned cleanly, instead of the signal killing the process with a temporary file left.
    ::signal(SIGXFSZ, SIG_IGN);
}

InterruptionReport::InterruptionReport(const char* label, int totalFrames, bool progressLineOpen) {
    std::strncpy(g_label, label, sizeof g_label - 1);
    g_label[sizeof g_label - 1] = '\0';
    g_written = 0;
    g_total = totalFrames;
    g_newLineFirst = progressLineOpen;
    g_active = true;
}

InterruptionReport::~InterruptionReport() {
    g_active = false;
}

void countWrittenFrame() {
    ++g_written;
}

int InterruptionReport::framesWritten() const {
    return g_written.load();
}

int InterruptionReport::totalFrames() const {
    return g_total.load();
}

}  // namespace cli

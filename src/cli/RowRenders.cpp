/*
 * Renders one scene once for each row of a data sheet, starting a child render process for each
 * row and running at most request.jobs of them at a time. RunRowRenders reads the sheet and names
 * every row's output up front with RowOutputName and unique, then loops. spawn fills the free
 * slots from the waiting list, poll waits on the children's pipes, drain collects what they write,
 * and takeProgress turns their stdout into frame counts for the one progress bar. A child whose
 * two pipes have both closed is reaped with waitpid. Failures are kept with their row numbers and
 * printed in row order once every row has ended, while a stop signal drops the waiting rows and
 * sends SIGTERM to the running ones.
 */
#include "RowRenders.h"

#include "DataSheet.h"
#include "Progress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, handed to posix_spawn so that each row's process inherits it.
extern char** environ;

namespace {

// A value as part of a file name: no folder separators, no control
// characters, never "." or "..".
std::string fileNamePart(const std::string& value)
{
    std::string out;
    // Each byte is checked on its own, so the bytes of multi-byte UTF-8 characters (all 0x80 or
    // above) pass unchanged; only '/', bytes below 0x20 and DEL become '_', so "a/b" gives "a_b".
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        out += (c == '/' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    // A value of "." or ".." would name the current or parent folder, so it becomes "_" or "__",
    // keeping its length.
    if (out == "." || out == "..")
        out = std::string(out.size(), '_');
    return out;
}

// name, or name with -2, -3 ... before its extension when taken.
std::string unique(const std::string& name, std::set<std::string>& taken)
{
    // A name seen for the first time is kept as it is; insert reports false only for a duplicate.
    if (taken.insert(name).second)
        return name;
    // The extension starts at the last dot of the last path part; a dot only in a folder name, or
    // no dot at all, puts the number at the end, so "out/a.b/c" gives "out/a.b/c-2" and "x.mov"
    // gives "x-2.mov".
    const std::size_t slash = name.find_last_of('/');
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = name.size();
    // Counts up until a free name turns up; each candidate is added to taken too, so a later row
    // whose own name is "x-2.mov" becomes "x-2-2.mov".
    for (int n = 2;; ++n) {
        const std::string candidate = name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
        if (taken.insert(candidate).second)
            return candidate;
    }
}

// One row's render, running.
struct RowJob {
    // The sheet row, counted from 1.
    std::size_t row = 0;
    // The output name after unique, so no two jobs share one.
    std::string output;
    // Stays -1 until spawn succeeds.
    pid_t pid = -1;
    // Read end of the child's stdout pipe; drain sets it to -1 once the stream has ended.
    int out = -1;
    // Read end of the child's stderr pipe, -1 once ended.
    int err = -1;
    // Stdout not yet parsed; takeProgress leaves only an unfinished last line here.
    std::string outText;
    // Everything the child wrote on stderr, kept whole for reasonOf.
    std::string errText;
    // The highest frame count the child has reported so far.
    int done = 0;
};

// Starts the child render for job.row with its stdout and stderr on pipes and, for a scene read
// from standard input, the scene text written into a third pipe. On success job.pid, job.out and
// job.err are set and the read ends are nonblocking; on failure it returns false with the pipes it
// opened closed.
bool spawn(const RowRenderRequest& request, RowJob& job)
{
    // The child renders only its own row into job.output and writes progress on stdout for
    // takeProgress; the options shared by every row follow the fixed ones.
    std::vector<std::string> words{request.program, "render", request.scene, "--data", request.sheet,
                                   "--row", std::to_string(job.row), "-o", job.output, "--quiet", "--progress"};
    words.insert(words.end(), request.rowOptions.begin(), request.rowOptions.end());
    // argv points into the strings of words, so words must outlive the posix_spawn call.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    int inPipe[2] = {-1, -1};
    // O_CLOEXEC keeps these pipe ends out of the child except where dup2 places them on 0, 1 and
    // 2, which dup2 leaves open across exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    const bool fromInput = request.scene == "-";
    // If the stdin pipe cannot be made, the child is still started, without a stdin redirection.
    if (fromInput && pipe2(inPipe, O_CLOEXEC) != 0)
        inPipe[0] = inPipe[1] = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (inPipe[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    const int failed = posix_spawn(&job.pid, request.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the write ends; while they stay open, drain cannot see end of
    // stream.
    close(outPipe[1]);
    close(errPipe[1]);
    if (inPipe[0] >= 0) {
        close(inPipe[0]);
        // A scene is at most a few MiB; the row reads it whole before it draws.
        const std::string& text = request.sceneText;
        // A short write moves at forward, an interrupted one is tried again, and any other error
        // stops writing; nothing is written when the spawn failed.
        for (std::size_t at = 0; !failed && at < text.size();) {
            const ssize_t wrote = write(inPipe[1], text.data() + at, text.size() - at);
            if (wrote <= 0 && errno != EINTR)
                break;
            at += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
        }
        // Closing the write end gives the child end of input after the scene.
        close(inPipe[1]);
    }
    if (failed != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    job.out = outPipe[0];
    job.err = errPipe[0];
    // Nonblocking read ends let drain empty one job's pipes without stalling the loop over all the
    // others.
    fcntl(job.out, F_SETFL, O_NONBLOCK);
    fcntl(job.err, F_SETFL, O_NONBLOCK);
    return true;
}

// Reads what is there; false at the end of the stream.
bool drain(int& fd, std::string& text)
{
    char buffer[4096];
    for (;;) {
        // Reads until the pipe would block (true) or until end of stream or an error (false);
        // either of the last two closes fd and sets it to -1, which RunRowRenders takes to mean
        // this stream is done.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        close(fd);
        fd = -1;
        return false;
    }
}

// The last DONE/TOTAL line's DONE; the lines read are dropped.
void takeProgress(RowJob& job)
{
    std::size_t end;
    // Only complete lines are taken, so a partial line waits in outText for its newline. Lines
    // without '/' are dropped; for "12/50" atoi gives 12, and max keeps done from going backwards.
    while ((end = job.outText.find('\n')) != std::string::npos) {
        const std::string line = job.outText.substr(0, end);
        job.outText.erase(0, end + 1);
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos)
            job.done = std::max(job.done, std::atoi(line.substr(0, slash).c_str()));
    }
}

// A failed row's reason: its last line on stderr, without the command's name.
std::string reasonOf(const std::string& errors, int status)
{
    std::string text = errors;
    // Trailing newlines go first, so the last line is the last one with text: "a\nb\n\n" gives
    // "b".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string line = text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    // Each prefix is removed once, in this order, so "velmora render: velmora: warning: x" gives
    // "x".
    for (const char* prefix : {"velmora render: ", "velmora: warning: "}) {
        if (line.starts_with(prefix))
            line.erase(0, std::string(prefix).size());
    }
    // A child that wrote nothing still gets a reason: one killed by signal 9 gives "exit status
    // 137".
    return line.empty() ? "exit status " + std::to_string(status) : line;
}

}

// Scans pattern once, copying plain characters, turning {{ and }} into single braces and each
// {...} into a value; a '{' with no later '}' and a lone '}' are copied as they are. The first
// unknown column ends the scan with an empty result.
std::string RowOutputName(const std::string& pattern, std::size_t row, const DataRow& values, std::string& problem)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are checked before fields, so "{{row}}" gives the literal text "{row}".
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t close = c == '{' ? pattern.find('}', i + 1) : std::string::npos;
        if (close == std::string::npos) {
            out += c;
            continue;
        }
        const std::string field = pattern.substr(i + 1, close - i - 1);
        i = close;
        // "{row:03}" with row 7 gives "007"; a width that is not a number, or "row:" alone, gives
        // 0 and so no padding, and the width is held to 0 through 20.
        if (field == "row" || field.starts_with("row:")) {
            const std::string width = field.size() > 4 ? field.substr(4) : "";
            const int digits = width.empty() ? 0 : std::atoi(width.c_str());
            char number[64];
            std::snprintf(number, sizeof number, "%0*zu", std::clamp(digits, 0, 20), row);
            out += number;
            continue;
        }
        // Field names are matched exactly, with no trimming: "{ name }" looks up the column " name
        // ".
        const auto value = values.find(field);
        if (value == values.end()) {
            problem = "the output name's {" + field + "} is no column of the sheet";
            return {};
        }
        // Only column values are cleaned; literal text in the pattern, slashes included, is kept,
        // so a pattern can name folders.
        out += fileNamePart(value->second);
    }
    return out;
}

// Returns 2 before starting anything when the sheet cannot be read or the rows asked for do not
// all lie in it.
int RunRowRenders(const RowRenderRequest& request)
{
    std::string error;
    const std::optional<DataSheet> sheet = DataSheet::Read(request.sheet, error);
    if (!sheet) {
        std::fprintf(stderr, "velmora render: %s\n", error.c_str());
        return 2;
    }
    const std::size_t count = sheet->rowCount();
    // first and last count from 1, and 0 means the sheet's first or last row; a range backwards or
    // past the row count is refused.
    const std::size_t first = request.first == 0 ? 1 : request.first;
    const std::size_t last = request.last == 0 ? count : request.last;
    if (count == 0 || first > last || last > count) {
        std::fprintf(stderr, "velmora render: --rows %zu-%zu: %s has rows 1 to %zu\n", first, last,
                     request.sheet.c_str(), count);
        return 2;
    }

    // Every row's output name first: one that cannot be made fails its row
    // without stopping the others.
    std::vector<RowJob> waiting;
    std::vector<std::pair<std::size_t, std::string>> failures;
    std::set<std::string> taken;
    for (std::size_t row = first; row <= last; ++row) {
        std::string problem;
        // row - 1 converts the 1-based row to the sheet's 0-based index.
        const std::string name = RowOutputName(request.outputPattern, row, sheet->row(row - 1), problem);
        // An empty name fails its row: an unknown column sets problem, while a pattern that yields
        // nothing, such as "{name}" over an empty value, leaves it empty.
        if (name.empty()) {
            failures.emplace_back(row, problem.empty() ? "its output name is empty" : problem);
            continue;
        }
        RowJob job;
        job.row = row;
        // Names are made unique in row order, so the lowest row keeps the plain name.
        job.output = unique(name, taken);
        waiting.push_back(std::move(job));
    }
    // Reversed so that pop_back from the back of waiting starts rows in ascending order.
    std::reverse(waiting.begin(), waiting.end());

    const auto start = std::chrono::steady_clock::now();
    const int rows = static_cast<int>(last - first + 1);
    // The bar's total counts request.frames for each row in the range.
    Progress progress(stderr, rows * request.frames, !request.quiet);
    std::vector<RowJob> running;
    int made = 0;
    bool warned = false;
    int finishedFrames = 0;
    // The stop signal's number, 0 until one arrives.
    int stopped = 0;
    while (!waiting.empty() || !running.empty()) {
        // Fills free slots up to jobs, taken as at least 1; a row whose spawn fails is recorded
        // and the next one is tried at once.
        while (!stopped && !waiting.empty() && static_cast<int>(running.size()) < std::max(request.jobs, 1)) {
            RowJob job = std::move(waiting.back());
            waiting.pop_back();
            if (!spawn(request, job)) {
                failures.emplace_back(job.row, "cannot start " + request.program);
                continue;
            }
            running.push_back(std::move(job));
        }
        std::vector<pollfd> watched;
        for (const RowJob& job : running) {
            if (job.out >= 0)
                watched.push_back({job.out, POLLIN, 0});
            if (job.err >= 0)
                watched.push_back({job.err, POLLIN, 0});
        }
        // Waits at most 200 ms, so the stop signal is still checked and the bar still updated
        // while the children are quiet.
        if (!watched.empty())
            poll(watched.data(), watched.size(), 200);
        // Once a stop signal is seen, no further rows start and each running child gets SIGTERM;
        // they are still drained and reaped below before the loop ends.
        if (const int signal = request.stopSignal ? request.stopSignal() : 0; signal && !stopped) {
            stopped = signal;
            waiting.clear();
            for (const RowJob& job : running)
                kill(job.pid, SIGTERM);
        }
        // Starts from the frames of rows already finished and adds each running row's latest
        // count.
        int done = finishedFrames;
        for (auto it = running.begin(); it != running.end();) {
            RowJob& job = *it;
            if (job.out >= 0)
                drain(job.out, job.outText);
            if (job.err >= 0)
                drain(job.err, job.errText);
            takeProgress(job);
            // A job is finished only when both of its pipes have reached end of stream; until then
            // it stays in running.
            if (job.out >= 0 || job.err >= 0) {
                done += job.done;
                ++it;
                continue;
            }
            int status = 0;
            // Blocks until this child has exited, so its status can be read.
            waitpid(job.pid, &status, 0);
            // A child killed by a signal gets 128 plus its number, so SIGTERM gives 143.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Exit 3 is a render made with a warning: it counts as made, and its reason is printed
            // at once unless quiet.
            if (code == 0 || code == 3) {
                ++made;
                warned = warned || code == 3;
                if (code == 3 && !request.quiet)
                    std::fprintf(stderr, "velmora render: row %zu: %s\n", job.row, reasonOf(job.errText, code).c_str());
            } else if (!stopped) {
                failures.emplace_back(job.row, reasonOf(job.errText, code));
            }
            // A finished row counts all its frames whatever its result, so the bar also moves past
            // rows that failed.
            finishedFrames += request.frames;
            done += request.frames;
            it = running.erase(it);
        }
        // The clamp keeps the bar at or below its total.
        progress.update(std::min(done, rows * request.frames));
    }
    progress.end();
    // A stop returns 128 plus the signal, without the failure list or the summary.
    if (stopped) {
        std::fprintf(stderr, "velmora render: stopped after %d of %d rows\n", made, rows);
        return 128 + stopped;
    }
    // Sorting by row puts the name failures, spawn failures and render failures into one row
    // order.
    std::sort(failures.begin(), failures.end());
    for (const auto& [row, reason] : failures)
        std::fprintf(stderr, "velmora render: row %zu failed: %s\n", row, reason.c_str());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The summary appears unless quiet, and always when a row failed.
    if (!request.quiet || !failures.empty())
        std::fprintf(stderr, "velmora render: made %d of %d titles from %s in %.1f s%s\n", made, rows,
                     request.sheet.c_str(), took,
                     failures.empty() ? "" : ("; " + std::to_string(failures.size()) + " failed").c_str());
    // Failure outranks a warning: 1 if any row failed, else 3 if any row warned, else 0.
    return !failures.empty() ? 1 : warned ? 3 : 0;
}

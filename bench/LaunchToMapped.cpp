// Times programs from their launch to the moment the window manager maps their first window, each run
// alternating which program goes first, and prints each program's median and its ratio to the last
// program named (the floor). Needs DISPLAY with a reparenting window manager running.
// Two more figures, as the machine drifts over a run by more than the differences sought: the median of
// each launch's ratio to the floor's launch in the same round, and the processor time each program used
// until it was mapped (all its threads), which on a small machine is what the X server competes for.
// Usage: bench_launch_to_mapped RUNS PROGRAM... FLOOR_PROGRAM
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr auto GiveUpAfter = std::chrono::seconds(20);

struct Display {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

std::optional<Display> Connect()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return Display{connection, screens.data->root};
}

void DropPendingEvents(const Display &display)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(display.connection))
        std::free(event);
}

pid_t Launch(const char *program)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// A window manager maps the frame it puts around a new window as a child of the root.
bool FrameMapped(const Display &display, xcb_generic_event_t *event)
{
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
        return false;
    const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
    return map->event == display.root && !map->override_redirect;
}

struct Launched {
    double milliseconds = 0;
    double processorMilliseconds = 0;
};

double Milliseconds(const timeval &time)
{
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

std::optional<Launched> TimeToMapped(const Display &display, const char *program)
{
    DropPendingEvents(display);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Launch(program);
    if (pid < 0)
        return std::nullopt;
    std::optional<double> elapsed;
    pollfd watched{xcb_get_file_descriptor(display.connection), POLLIN, 0};
    while (!elapsed && Clock::now() - start < GiveUpAfter) {
        poll(&watched, 1, 100);
        while (xcb_generic_event_t *event = xcb_poll_for_event(display.connection)) {
            if (!elapsed && FrameMapped(display, event)) {
                elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                // Stopped at once, so that its processor time is what it spent until then.
                kill(pid, SIGSTOP);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(display.connection))
            break;
    }
    kill(pid, SIGKILL);
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    // Let the window manager finish with the closed window before the next launch is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (!elapsed)
        return std::nullopt;
    return Launched{*elapsed, Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM... FLOOR_PROGRAM\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::vector<const char *> programs(argv + 2, argv + argc);
    const std::optional<Display> display = Connect();
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // A first launch of each, untimed, brings the programs and their libraries into the page cache.
    for (const char *program : programs)
        TimeToMapped(*display, program);

    // One row per program, one column per round.
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::vector<double>> processorTimes(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < programs.size(); ++i) {
            const size_t which = run % 2 ? programs.size() - 1 - i : i;
            const std::optional<Launched> launched = TimeToMapped(*display, programs[which]);
            if (!launched) {
                std::fprintf(stderr, "%s showed no window\n", programs[which]);
                return 1;
            }
            times[which].push_back(launched->milliseconds);
            processorTimes[which].push_back(launched->processorMilliseconds);
        }
    }
    const std::vector<double> &floorTimes = times.back();
    const double floor = Median(floorTimes);
    const double floorProcessor = Median(processorTimes.back());
    for (size_t i = 0; i < programs.size(); ++i) {
        const auto [low, high] = std::minmax_element(times[i].begin(), times[i].end());
        std::vector<double> pairedRatios;
        for (size_t run = 0; run < times[i].size(); ++run)
            pairedRatios.push_back(times[i][run] / floorTimes[run]);
        std::printf("%-40s median %6.1f ms (%.1f to %.1f) = %.3f x the floor\n", programs[i],
                    Median(times[i]), *low, *high, Median(times[i]) / floor);
        std::printf("%-40s paired with the floor's launch %.3f x; processor %6.1f ms = %.3f x the floor's\n",
                    "", Median(pairedRatios), Median(processorTimes[i]),
                    Median(processorTimes[i]) / floorProcessor);
    }
    xcb_disconnect(display->connection);
    return 0;
}

/*
 * Starts the tavro executable once per loan and waits for the children in whatever order they end.
 * One loop in runBatch either spawns the next loan or, when all slots are taken or no loan is
 * left, calls reap, which prints the child's outcome and log. The two share the list of running
 * children and a result per loan, so the output follows the order of completion while the results
 * keep the order of loans.
 */
#include "app/batch_runner.h"

#include "app/command_line.h"
#include "app/module_loader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace tavro::app {

int runBatch(const BatchPlan& plan, const std::vector<host::MSPRecord>& loans)
{
    // Ties a child to its position in loans and results, since wait reports only a process ID.
    struct Running {
        pid_t pid;
        size_t index;
    };
    std::vector<Running> running;
    std::vector<int> results(loans.size(), -1);
    size_t next = 0;
    auto reap = [&]() {
        int status = 0;
        // Blocks until some child of this process ends; a process ID that is not in running
        // changes nothing.
        const pid_t pid = wait(&status);
        for (size_t i = 0; i < running.size(); ++i) {
            if (running[i].pid == pid) {
                // A child ended by a signal has no exit status of its own, so it counts as
                // kExitFailure.
                results[running[i].index] = WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailure;
                const std::string& e = loans[running[i].index].EMPLEADO;
                const std::string& l = loans[running[i].index].N_PRESTAMO;
                const int code = results[running[i].index];
                std::printf("%s %s %s\n", e.c_str(), l.c_str(),
                    code == 0       ? "GLOBALRESPONSE=1"
                        : code == 2 ? "GLOBALRESPONSE=2"
                                    : "failed");
                // What the statement said, indented under its loan; an empty log goes.
                const std::string log = plan.out + "/" + e + "-" + l + ".log";
                if (FILE* f = std::fopen(log.c_str(), "r")) {
                    char text[1024];
                    bool any = false;
                    while (std::fgets(text, sizeof text, f)) {
                        // Lines with this prefix are neither shown nor counted, so a log that
                        // holds nothing else is removed as well.
                        if (std::strncmp(text, "QStandardPaths:", 15) == 0)
                            continue;
                        std::printf("    %s", text);
                        any = true;
                    }
                    std::fclose(f);
                    if (!any)
                        std::remove(log.c_str());
                }
                std::fflush(stdout);
                // The erase shifts the later entries, so it comes after the last use of running[i]
                // and the loop stops right behind it.
                running.erase(running.begin() + static_cast<long>(i));
                break;
            }
        }
    };
    const std::string self = selfDirectory() + "/tavro";
    // With jobs 2 and three loans this goes spawn, spawn, reap, spawn, reap, reap. It needs
    // plan.jobs of at least 1, because otherwise no child is ever started.
    while (next < loans.size() || !running.empty()) {
        if (next < loans.size() && static_cast<int>(running.size()) < plan.jobs) {
            const std::string& e = loans[next].EMPLEADO;
            const std::string& l = loans[next].N_PRESTAMO;
            std::vector<std::string> args
                = { self, "statement", "--db", plan.db, "--employee", e, "--loan", l,
                      "--destination", "Disco", "--file", plan.out + "/" + e + "-" + l + ".pdf" };
            args.insert(args.end(), plan.choiceWords.begin(), plan.choiceWords.end());
            // These pointers lead into the strings of args, which must stay unchanged until
            // posix_spawn returns; the list ends with a null pointer, as argv requires.
            std::vector<char*> cargs;
            for (auto& a : args)
                cargs.push_back(a.data());
            cargs.push_back(nullptr);
            // Each statement's messages go to its own log beside its PDF.
            const std::string log = plan.out + "/" + e + "-" + l + ".log";
            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init(&files);
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(
                &files, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            pid_t pid = 0;
            // posix_spawn returns the error number itself, so the message is made from the result
            // and not from errno.
            const int spawned
                = posix_spawn(&pid, self.c_str(), &files, nullptr, cargs.data(), environ);
            posix_spawn_file_actions_destroy(&files);
            if (spawned != 0) {
                fail("cannot start " + self + ": " + std::strerror(spawned));
                return kExitFailure;
            }
            running.push_back({ pid, next });
            ++next;
        } else {
            reap();
        }
    }
    for (int r : results)
        if (r != 0)
            return 2;
    return 0;
}

} // namespace tavro::app

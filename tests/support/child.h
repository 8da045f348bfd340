/*
 * Starts a program with posix_spawn, giving it the mode and folder as its two arguments, and wires
 * its standard input and output to two pipes. Standard error is left as the test's own. The test
 * writes lines to the child's input with send() and reads lines from its output through one buffer
 * shared by readLine() and drainLastLine(). wait() reaps the child and clears m_pid. The
 * destructor kills and reaps a child that is still known, then closes both pipe ends.
 */
#pragma once

// A program started by a test, talked to line by line through pipes.

#include <string>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

class Child {
public:
    Child(const char* program, const std::string& mode, const std::string& folder)
    {
        std::signal(SIGPIPE, SIG_IGN); // a child that ended must not end the test
        int in[2];
        int out[2];
        // O_CLOEXEC keeps the raw pipe descriptors out of the child, which receives only the
        // copies made on 0 and 1. If pipe creation fails, m_pid stays -1 and started() is false.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const char* args[] = {program, mode.c_str(), folder.c_str(), nullptr};
        // posix_spawn does no PATH search, so `program` must be a path. The child inherits this
        // process's environment.
        if (posix_spawn(&m_pid, program, &actions, nullptr, const_cast<char**>(args), environ) != 0)
            m_pid = -1;
        // The parent closes the child's ends of both pipes. Otherwise the output pipe would never
        // report its end while the test itself still held a writer.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    // m_pid is positive only for a child not yet reaped by wait(). waitpid after SIGKILL keeps the
    // ended child from staying a zombie.
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }

    // The result of the single write is not checked. With SIGPIPE ignored, writing to a child that
    // has ended returns an error instead of raising a signal.
    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t n = ::write(m_in, text.data(), text.size());
    }

    // The next line, without its end; empty after `timeoutMs` or at the end of the output.
    std::string readLine(int timeoutMs = 20000)
    {
        // A whole line already buffered is returned before anything new is read. The timeout
        // applies to each poll, so output that keeps arriving without a newline can make the call
        // last longer than `timeoutMs`. A genuine empty line from the child also comes back empty.
        for (;;) {
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            // poll gives 0 on timeout and -1 on error. At the end of the output it reports ready,
            // and read then gives 0.
            if (::poll(&p, 1, timeoutMs) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Every whole line that has already arrived, without waiting; gives the last one.
    std::string drainLastLine()
    {
        std::string last;
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                break;
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                break;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
        for (auto end = m_buffer.find('\n'); end != std::string::npos; end = m_buffer.find('\n')) {
            last = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
        }
        return last;
    }

    void kill() { ::kill(m_pid, SIGKILL); }

    // The exit status (or 128 + signal); -1 if it did not end in time.
    int wait(int timeoutMs = 20000)
    {
        // Checks every 10 ms without blocking: for example, a timeout of 20000 allows 2001 checks,
        // about 20 seconds. Clearing m_pid stops the destructor from killing or waiting again. A
        // death by signal is reported as 128 plus the signal number.
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    // -1 when nothing was started or after wait() has reaped the child.
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    // Bytes already read but not yet returned as a line.
    std::string m_buffer;
};

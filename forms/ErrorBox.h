#pragma once

#include <exception>
#include <functional>
#include <string>

class MessagePresenter;
class QWidget;

// The one place where a failure reaches the person. Every command of every
// window runs through Run, so that no exception ever crosses the event loop.
class ErrorBox {
public:
    explicit ErrorBox(MessagePresenter& presenter) : presenter_(presenter) {}

    // Runs command. A failure inside it (a file that cannot be read, memory
    // running out, anything thrown) ends it where it happened and is shown;
    // the window then waits for the next command.
    void Run(QWidget* window, const std::function<void()>& command) noexcept;

    // Shows the failure in failure as the error box; any exception will do.
    void Report(QWidget* window, std::exception_ptr failure) noexcept;

    // Shows message as the program's error box: the "." rule applied, the
    // application's name as caption, the critical icon and one OK button,
    // modal to the whole program.
    void Show(QWidget* window, const std::string& message);

private:
    MessagePresenter& presenter_;
};

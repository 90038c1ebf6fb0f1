#pragma once
#include "vcl/Exception.h"
#include <QApplication>
#include <memory>

class TForm;

// The application object: the Qt application, the main form and the message loop.
class TApplication {
  public:
    TApplication();
    ~TApplication();
    void Initialize(int& argc, char** argv);
    // The main form has a task-bar button of its own (always so on this platform).
    bool MainFormOnTaskBar = false;
    // Creates the main form (its construction runs its OnCreate); the application owns it.
    template <class T, class... Args> void CreateForm(T*& form, Args&&... args) {
        auto created = std::make_unique<T>(std::forward<Args>(args)...);
        form = created.get();
        mainForm_ = std::move(created);
    }
    // Shows the main form and runs the message loop until it is closed.
    void Run();
    // The error box with the exception's message.
    void ShowException(const Exception& e);

  private:
    std::unique_ptr<QApplication> qtApplication_;
    std::unique_ptr<TForm> mainForm_;
};

/*
 * The application object is made outside the try block, so that both handlers can still use it to
 * show what went wrong; the result is 0 even then.
 */
#include "app/WinMain.h"
#include "app/Unit1.h"
#include "vcl/TApplication.h"

int WinMain(EditorState& state, int& argc, char** argv) {
    TApplication application;
    try {
        application.Initialize(argc, argv);
        application.MainFormOnTaskBar = true;
        TForm1* form1 = nullptr;
        application.CreateForm(form1, state);
        application.Run();
    } catch (const Exception& e) {
        application.ShowException(e);
    } catch (...) {
        application.ShowException(Exception(QString()));
    }
    return 0;
}

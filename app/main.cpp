#include <wx/app.h>

#include "corv_app.h"

int main(int argc, char** argv) {
    // The instance test comes before the application object exists.
    const bool secondInstance = false;
    wxApp::SetInstance(new corv::CorvApp(secondInstance));
    return wxEntry(argc, argv);
}

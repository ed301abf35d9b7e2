#pragma once
// Start-up: loads the main window (its load handler puts every start value into the controls)
// and shows it.

#include <QString>

namespace Startup {

// albumPath: an album file to open in the window; empty for the start values.
void Main(const QString& albumPath = QString());

}  // namespace Startup

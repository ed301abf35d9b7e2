#pragma once
// Start-up: loads the main window (its load handler puts every start value into the controls)
// and shows it.

namespace Startup {

void Main();

}  // namespace Startup

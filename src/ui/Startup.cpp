#include "ui/Startup.h"

namespace Startup {

void Main()
{
}

}  // namespace Startup

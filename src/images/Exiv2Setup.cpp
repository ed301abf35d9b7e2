/*
 * Mutes the library's log and initializes its XMP parser, both under one process-wide once_flag.
 */
#include "images/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace Exiv2Setup {

void Prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

}  // namespace Exiv2Setup

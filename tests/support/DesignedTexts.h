#pragma once

#include <map>
#include <string>

#include "View.h"

namespace parvion {

// What the main window's boxes hold before the session's first refresh.
inline std::map<Box, std::string> DesignedTexts() {
  return {{Box::Edit1, "10,000"}, {Box::Edit2, "5.50"},  {Box::Edit9, "2"},  {Box::Edit6, "3-15-16"},
          {Box::Edit7, "4.5"},    {Box::Edit3, "8,710"}, {Box::Edit4, "89"}, {Box::Edit5, "8,799"}};
}

}  // namespace parvion

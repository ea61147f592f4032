#include "platform/media/screenshot_file.h"

namespace zanthor {

// In the browser a screenshot is written into this folder of the page's memory, and the page
// hands it to the player as a download (packaging/web/page.js).
std::string UserPicturesFolder() {
  return "/screenshots";
}

}  // namespace zanthor

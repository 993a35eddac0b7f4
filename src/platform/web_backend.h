// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the web page's backend for the page's program start.
#pragma once

#include <string>

// Makes the directory for the game's files, fills it from the browser's
// storage and puts the opening book that came with the page in. False with
// an errno value when the browser refuses its storage: the files then last
// only as long as the page. EBUSY: another tab of this browser has the
// game open, and this one must leave the files alone.
bool WebOpenStorage(const char* directory, int& error);
// A line on the page under the picture.
void WebShowNotice(const std::string& text);

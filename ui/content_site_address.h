#pragma once

#include <string>
#include <string_view>

// The setting (settings.json) that holds the maker's web site; it is not compiled in.
inline constexpr const char* kWebSiteBaseURLSetting = "webSiteBaseURL";

// The address of a page of the content site: the webSiteBaseURL setting followed by `path`, in
// which every blank is written as %20 (recipe paths such as "/Sweet Potato" keep their blanks,
// and an address with a blank does not form a URL); nothing else of the path is changed. With the
// setting missing it is the bare path, which loads nothing.
std::string contentSiteAddress(std::string_view path);

#pragma once

#include <QUrl>

#include <functional>

namespace Ferolin {

// Hands a file to the desktop's default application for its type, without
// waiting for it. Replaceable, so that tests see the URL instead of launching
// an application.
class DocumentOpener
{
public:
    using Open = std::function<void(const QUrl &url)>;

    // The URL is made from the path itself, so that blanks, Polish letters,
    // '#', '%', '?' and a leading dash reach the desktop as part of the name.
    static void openFile(const QString &path);

    // Replaces the desktop for what follows; an empty function restores it.
    static void setOpen(Open open);
};

} // namespace Ferolin

#pragma once

#include <QByteArray>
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

    // The URL is made from the path's own bytes, each one that is not a
    // plain letter percent-encoded, so that blanks, Polish letters, '#', '%',
    // '?', a leading dash and a name that is no valid UTF-8 all reach the
    // desktop as that very file.
    static void openFile(const QByteArray &path);

    // Replaces the desktop for what follows; an empty function restores it.
    static void setOpen(Open open);
};

} // namespace Ferolin

#pragma once

#include <optional>

#include "NewsCredentials.h"

class NewsLoginDialog;

// Asks the person for a news server's user name and password with the dialog
// set up for the server. A test puts its own asker in this one's place.
class NewsLoginAsker {
public:
    virtual ~NewsLoginAsker() = default;

    // Shows dialog modally; what the person gave, or nothing when they cancel.
    virtual std::optional<NewsCredentials> Ask(NewsLoginDialog& dialog);
};

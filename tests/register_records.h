#pragma once

// Records and register lines as the tests of the register document write them.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "register/register_document.h"
#include "register/registration_item.h"

namespace corv::test {

inline std::string Line(const std::string& id, const std::string& key = "K") {
    return "\"" + id + "\",\"01/02/2026\",\"" + key + "\",\"Standard\",\"\",\"\"\r\n";
}

inline RegistrationItem Item(const std::string& id, const std::string& key = "K") {
    RegistrationItem item;
    item.RegID = id;
    item.RegDate = "01/02/2026";
    item.LicKey = key;
    item.Implementation = "Standard";
    return item;
}

// The Registration IDs of the document's rows, top to bottom.
inline std::vector<std::string> IdsOf(const RegisterDocument& doc) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < doc.Model().Size(); ++i) ids.push_back(doc.Model().Field(i, 0));
    return ids;
}

// Delivers the document's outcomes as they arrive, as a window's loop would,
// until done. The minute only stops a test that would hang: no limit of the
// product is tried.
inline void DeliverUntil(RegisterDocument& doc, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    doc.DeliverUntil([&] { return done() || std::chrono::steady_clock::now() >= until; });
    doc.Deliver();
}

}  // namespace corv::test

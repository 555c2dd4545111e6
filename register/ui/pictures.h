#pragma once

#include <wx/bitmap.h>

class wxImageList;

namespace corv {

// The list's picture list: 0 grey card, 1 yellow card (a long License Key),
// 2 envelope, 3 the context menu's delete picture.
enum ListPicture { kGreyCard = 0, kYellowCard = 1, kEnvelope = 2, kDeletePicture = 3 };
// Drawn at size pixels a side: 16 at the system's normal text scale, more where
// the system scales (a window's FromDIP(16)).
wxImageList* MakeListPictures(int size);
wxBitmap ListPictureBitmap(ListPicture picture, int size);

// The program's icon: a yellow card, drawn at the size asked for.
wxBitmap CardBitmap(int size, bool yellow);

}  // namespace corv

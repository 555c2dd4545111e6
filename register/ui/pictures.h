#pragma once

#include <wx/bitmap.h>

class wxImageList;

namespace corv {

// The list's picture list: 0 grey card, 1 yellow card (a long License Key),
// 2 envelope, 3 the context menu's delete picture.
enum ListPicture { kGreyCard = 0, kYellowCard = 1, kEnvelope = 2, kDeletePicture = 3 };
wxImageList* MakeListPictures();
wxBitmap ListPictureBitmap(ListPicture picture);

// The program's icon: a yellow card, drawn at the size asked for.
wxBitmap CardBitmap(int size, bool yellow);

}  // namespace corv

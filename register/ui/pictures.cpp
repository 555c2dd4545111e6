/*
 * Draws the list's pictures and the program's card icon in code, at any pixel size. Draw gives
 * each painter a white 32-bit bitmap. Each painter works on a 16-unit grid scaled by k = size/16.
 * Draw then masks white out so the background shows through. MakeListPictures adds the pictures in
 * enum order, so an image index is its ListPicture value.
 */
#include "pictures.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include <algorithm>
#include <functional>

namespace corv {

namespace {

// Drawn rather than shipped: the pictures stay sharp and need no files.
wxBitmap Draw(int size, const std::function<void(wxDC&, int)>& paint) {
    wxBitmap bitmap(size, size, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        paint(dc, size);
    }
    // Every pure white pixel becomes transparent, so the painters fill with near-white colours,
    // never pure white.
    wxImage drawn = bitmap.ConvertToImage();
    drawn.SetMaskColour(255, 255, 255);
    return wxBitmap(drawn);
}

}  // namespace

wxBitmap CardBitmap(int size, bool yellow) {
    return Draw(size, [yellow](wxDC& dc, int s) {
        // At size 24, k = 1.5, so the card's rectangle starts at (1, 4) and is 21 by 15.
        const double k = s / 16.0;
        dc.SetPen(wxPen(wxColour(90, 90, 90)));
        dc.SetBrush(wxBrush(yellow ? wxColour(250, 210, 40) : wxColour(190, 190, 190)));
        dc.DrawRoundedRectangle(int(1 * k), int(3 * k), int(14 * k), int(10 * k), 1.5 * k);
        dc.SetPen(wxPen(yellow ? wxColour(150, 110, 0) : wxColour(110, 110, 110)));
        dc.DrawLine(int(3 * k), int(6 * k), int(13 * k), int(6 * k));
        dc.DrawLine(int(3 * k), int(9 * k), int(10 * k), int(9 * k));
    });
}

wxBitmap ListPictureBitmap(ListPicture picture, int size) {
    switch (picture) {
    case kGreyCard: return CardBitmap(size, false);
    case kYellowCard: return CardBitmap(size, true);
    case kEnvelope:
        return Draw(size, [](wxDC& dc, int s) {
            const double k = s / 16.0;
            // The pen is kept at least one pixel wide, so the outline stays at sizes below 16.
            dc.SetPen(wxPen(wxColour(60, 80, 140), std::max(1, int(k))));
            dc.SetBrush(wxBrush(wxColour(235, 240, 255)));
            dc.DrawRectangle(int(1 * k), int(3 * k), int(14 * k), int(10 * k));
            dc.DrawLine(int(1 * k), int(3 * k), int(8 * k), int(9 * k));
            dc.DrawLine(int(8 * k), int(9 * k), int(15 * k), int(3 * k));
        });
    case kDeletePicture:
        return Draw(size, [](wxDC& dc, int s) {
            const double k = s / 16.0;
            dc.SetPen(wxPen(wxColour(200, 30, 30), int(3 * k)));
            dc.DrawLine(int(3 * k), int(3 * k), int(13 * k), int(13 * k));
            dc.DrawLine(int(13 * k), int(3 * k), int(3 * k), int(13 * k));
        });
    }
    // Reached only for a value outside the enum: an empty bitmap.
    return wxBitmap();
}

wxImageList* MakeListPictures(int size) {
    auto* list = new wxImageList(size, size, true, 4);
    // The order fixes each index: OnGetItemImage returns the enum values as indexes.
    for (ListPicture p : {kGreyCard, kYellowCard, kEnvelope, kDeletePicture}) list->Add(ListPictureBitmap(p, size));
    return list;
}

}  // namespace corv

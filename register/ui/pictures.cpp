#include "pictures.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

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
    wxImage drawn = bitmap.ConvertToImage();
    drawn.SetMaskColour(255, 255, 255);
    return wxBitmap(drawn);
}

}  // namespace

wxBitmap CardBitmap(int size, bool yellow) {
    return Draw(size, [yellow](wxDC& dc, int s) {
        const double k = s / 16.0;
        dc.SetPen(wxPen(wxColour(90, 90, 90)));
        dc.SetBrush(wxBrush(yellow ? wxColour(250, 210, 40) : wxColour(190, 190, 190)));
        dc.DrawRoundedRectangle(int(1 * k), int(3 * k), int(14 * k), int(10 * k), 1.5 * k);
        dc.SetPen(wxPen(yellow ? wxColour(150, 110, 0) : wxColour(110, 110, 110)));
        dc.DrawLine(int(3 * k), int(6 * k), int(13 * k), int(6 * k));
        dc.DrawLine(int(3 * k), int(9 * k), int(10 * k), int(9 * k));
    });
}

wxBitmap ListPictureBitmap(ListPicture picture) {
    switch (picture) {
        case kGreyCard: return CardBitmap(16, false);
        case kYellowCard: return CardBitmap(16, true);
        case kEnvelope:
            return Draw(16, [](wxDC& dc, int) {
                dc.SetPen(wxPen(wxColour(60, 80, 140)));
                dc.SetBrush(wxBrush(wxColour(235, 240, 255)));
                dc.DrawRectangle(1, 3, 14, 10);
                dc.DrawLine(1, 3, 8, 9);
                dc.DrawLine(8, 9, 15, 3);
            });
        case kDeletePicture:
            return Draw(16, [](wxDC& dc, int) {
                dc.SetPen(wxPen(wxColour(200, 30, 30), 3));
                dc.DrawLine(3, 3, 13, 13);
                dc.DrawLine(13, 3, 3, 13);
            });
    }
    return wxBitmap();
}

wxImageList* MakeListPictures() {
    auto* list = new wxImageList(16, 16, true, 4);
    for (ListPicture p : {kGreyCard, kYellowCard, kEnvelope, kDeletePicture}) list->Add(ListPictureBitmap(p));
    return list;
}

}  // namespace corv

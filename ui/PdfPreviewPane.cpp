#include "ui/PdfPreviewPane.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "ui/PdfFirstPage.h"

// Draws one page centred in its area with a thin frame; the image is made
// again only when the area's size changes.
class PdfCanvas : public wxWindow {
 public:
  explicit PdfCanvas(wxWindow* parent)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(FromDIP(wxSize(200, 240)));
    Bind(wxEVT_PAINT, &PdfCanvas::OnPaint, this);
  }

  // Only a picture: focus moves on to the controls.
  bool AcceptsFocus() const override { return false; }

  void SetPage(std::unique_ptr<PdfFirstPage> next) {
    page = std::move(next);
    drawn = wxBitmap();
    Refresh();
  }

  bool HasPage() const { return page != nullptr; }
  wxSize DrawnSize() const { return drawn.IsOk() ? drawn.GetSize() : wxSize(); }

 private:
  // The largest size with the page's proportions that fits the area, less a margin for the frame.
  wxSize Fitted() const {
    const wxSize area = GetClientSize();
    const wxSize points = page->PointSize();
    const int room = 2;
    const double width = std::max(area.GetWidth() - 2 * room, 1);
    const double height = std::max(area.GetHeight() - 2 * room, 1);
    if (points.GetWidth() <= 0 || points.GetHeight() <= 0) {
      return wxSize();
    }
    const double scale = std::min(width / points.GetWidth(), height / points.GetHeight());
    return wxSize(std::max(1, static_cast<int>(points.GetWidth() * scale)),
                  std::max(1, static_cast<int>(points.GetHeight() * scale)));
  }

  void OnPaint(wxPaintEvent& /*event*/) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.Clear();
    if (!page) {
      return;
    }
    const wxSize size = Fitted();
    if (size.GetWidth() <= 0) {
      return;
    }
    if (!drawn.IsOk() || drawn.GetSize() != size) {
      drawn = wxBitmap(page->Render(size));
    }
    if (!drawn.IsOk()) {
      return;
    }
    const wxSize area = GetClientSize();
    const wxPoint at((area.GetWidth() - size.GetWidth()) / 2, (area.GetHeight() - size.GetHeight()) / 2);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(at.x - 1, at.y - 1, size.GetWidth() + 2, size.GetHeight() + 2);
    dc.DrawBitmap(drawn, at);
  }

  std::unique_ptr<PdfFirstPage> page;
  wxBitmap drawn;
};

PdfPreviewPane::PdfPreviewPane(wxWindow* parent, const wxString& notice, FailureText failureText)
    : PreviewPane(parent, notice, std::move(failureText)) {
  canvas = new PdfCanvas(ViewHolder());
  SetView(canvas);
}

bool PdfPreviewPane::HasPage() const { return canvas->HasPage(); }

wxSize PdfPreviewPane::DrawnSize() const { return canvas->DrawnSize(); }

bool PdfPreviewPane::ShowOutput(const std::string& path, std::string& error) {
  std::unique_ptr<PdfFirstPage> page = OpenPdfFirstPage(path, error);
  if (!page) {
    return false;
  }
  canvas->SetPage(std::move(page));
  return true;
}

/*
 * Opens a PDF with poppler from bytes held in memory and draws its first page with cairo into a
 * wxImage of the wanted size. OpenPdfFirstPage handles the failures of reading and parsing and
 * puts them in its error text. The object it returns owns the poppler document and page, and the
 * page size read once at construction.
 */
#include "ui/PdfFirstPage.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

class PopplerFirstPage final : public PdfFirstPage {
 public:
  // Takes over the caller's reference to both objects. In the body `page` is the raw parameter,
  // not the member of the same name.
  PopplerFirstPage(PopplerDocument* document, PopplerPage* page) : document(document), page(page) {
    poppler_page_get_size(page, &width, &height);
  }

  wxSize PointSize() const override {
    return wxSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
  }

  wxImage Render(const wxSize& pixels) const override {
    if (pixels.GetWidth() <= 0 || pixels.GetHeight() <= 0 || width <= 0 || height <= 0) {
      return wxImage();
    }
    const std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.GetWidth(), pixels.GetHeight()));
    const std::unique_ptr<cairo_t, ContextDestroy> context(cairo_create(surface.get()));
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    cairo_paint(context.get());
    // The page draws itself in points, so each axis is scaled to pixels: 600 points across 1200
    // pixels gives 2.
    cairo_scale(context.get(), pixels.GetWidth() / width, pixels.GetHeight() / height);
    poppler_page_render(page.get(), context.get());
    // Drawing still pending must reach the surface's memory before the pixels are read from it
    // directly.
    cairo_surface_flush(surface.get());

    // Cairo keeps each pixel as one native 32-bit word, 0x00RRGGBB.
    wxImage image(pixels.GetWidth(), pixels.GetHeight(), false);
    unsigned char* out = image.GetData();
    const unsigned char* rows = cairo_image_surface_get_data(surface.get());
    // A row may be longer than four bytes a pixel, so each row's start is found from the stride.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < pixels.GetHeight(); ++y) {
      const unsigned char* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < pixels.GetWidth(); ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
        *out++ = static_cast<unsigned char>(pixel >> 16);
        *out++ = static_cast<unsigned char>(pixel >> 8);
        *out++ = static_cast<unsigned char>(pixel);
      }
    }
    return image;
  }

 private:
  std::unique_ptr<PopplerDocument, GObjectUnref> document;
  // Declared after the document, so it is released before it.
  std::unique_ptr<PopplerPage, GObjectUnref> page;
  double width = 0;
  double height = 0;
};

}  // namespace

std::unique_ptr<PdfFirstPage> OpenPdfFirstPage(const std::string& path, std::string& error) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &failure)) {
    error = failure->message;
    g_error_free(failure);
    return nullptr;
  }
  // The bytes take ownership of `contents`, so it is not freed here.
  GBytes* bytes = g_bytes_new_take(contents, length);
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &failure);
  g_bytes_unref(bytes);  // the document keeps its own reference
  if (document == nullptr) {
    error = failure != nullptr ? failure->message : "not a PDF file";
    if (failure != nullptr) {
      g_error_free(failure);
    }
    return nullptr;
  }
  PopplerPage* page = poppler_document_get_n_pages(document) > 0 ? poppler_document_get_page(document, 0) : nullptr;
  // Nothing owns the document until the return below, so this exit releases it by hand.
  if (page == nullptr) {
    g_object_unref(document);
    error = "the PDF file has no pages";
    return nullptr;
  }
  return std::make_unique<PopplerFirstPage>(document, page);
}

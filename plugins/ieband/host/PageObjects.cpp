/*
 * Builds the objects behind the browser the bands see. PageBrowser calls the reader on each
 * GetDocument and wraps the result in a PageDocument, whose body is a PageBody holding the text
 * and whose embedded objects are FrameBrowsers, one per frame text in order. Each FrameBrowser in
 * turn answers a PageDocument with its text and no frames. A document's frame list is shared,
 * read-only, with every enumerator it hands out, each enumerator keeping its own position.
 */
#include "plugins/ieband/host/PageObjects.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::E_INVALIDARG;
using platform::E_POINTER;
using platform::MakeObject;
using platform::ObjectBase;
using platform::S_FALSE;
using platform::S_OK;

class PageBody final : public ObjectBase<IHTMLElement> {
 public:
  explicit PageBody(std::string text) : text_(std::move(text)) {}
  HRESULT GetOuterText(std::string* text) override {
    if (!text) return E_POINTER;
    *text = text_;
    return S_OK;
  }

 private:
  std::string text_;
};

// The objects a document embeds, handed out in order from a shared list.
class EmbeddedObjects final : public ObjectBase<IEnumUnknown> {
 public:
  explicit EmbeddedObjects(std::shared_ptr<const std::vector<ComPtr<IUnknown>>> objects)
      : objects_(std::move(objects)) {}
  HRESULT Next(std::uint32_t count, IUnknown** out, std::uint32_t* fetched) override {
    // out is required; fetched may be null only when at most one object is asked for.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    std::uint32_t taken = 0;
    while (taken < count && next_ < objects_->size()) {
      IUnknown* object = (*objects_)[next_++].Get();
      // Each object handed out carries a new reference that the caller must release.
      object->AddRef();
      out[taken++] = object;
    }
    if (fetched) *fetched = taken;
    // A short count answers S_FALSE: asking for 3 with 2 left fills 2 and sets fetched to 2.
    return taken == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(std::uint32_t count) override {
    // next_ never passes the list's size, so left cannot wrap; skipping 5 with 2 left moves to the
    // end and answers S_FALSE.
    const std::size_t left = objects_->size() - next_;
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::shared_ptr<const std::vector<ComPtr<IUnknown>>> objects_;
  std::size_t next_ = 0;
};

// A document read at one moment: its body text and its frames.
class PageDocument final : public ObjectBase<IHTMLDocument2, IOleContainer> {
 public:
  PageDocument(std::string body, std::vector<ComPtr<IUnknown>> frames)
      : body_(std::move(body)), frames_(std::make_shared<const std::vector<ComPtr<IUnknown>>>(std::move(frames))) {}
  HRESULT GetBody(IHTMLElement** body) override {
    if (!body) return E_POINTER;
    *body = MakeObject<PageBody, IHTMLElement>(body_).Detach();
    return S_OK;
  }
  HRESULT EnumObjects(std::uint32_t flags, IEnumUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only requests carrying the embeddings flag are answered.
    if (!(flags & OLECONTF_EMBEDDINGS)) return E_INVALIDARG;
    *out = MakeObject<EmbeddedObjects, IEnumUnknown>(frames_).Detach();
    return S_OK;
  }

 private:
  std::string body_;
  std::shared_ptr<const std::vector<ComPtr<IUnknown>>> frames_;
};

// A frame: a browser whose document holds the frame's text and embeds nothing.
class FrameBrowser final : public ObjectBase<IWebBrowser2> {
 public:
  explicit FrameBrowser(std::string text) : text_(std::move(text)) {}
  HRESULT GetDocument(IUnknown** document) override {
    if (!document) return E_POINTER;
    *document = MakeObject<PageDocument, IHTMLDocument2>(text_, std::vector<ComPtr<IUnknown>>{}).Detach();
    return S_OK;
  }

 private:
  std::string text_;
};

class PageBrowser final : public ObjectBase<IWebBrowser2> {
 public:
  explicit PageBrowser(PageReader read) : read_(std::move(read)) {}
  HRESULT GetDocument(IUnknown** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    // Without a reader a default content is used.
    const platform::PageContent content = read_ ? read_() : platform::PageContent{};
    // A page not read answers success with a null document, not an error.
    if (!content.read) return S_OK;
    std::vector<ComPtr<IUnknown>> frames;
    for (const std::string& text : content.frames) frames.push_back(MakeObject<FrameBrowser, IUnknown>(text));
    *document = MakeObject<PageDocument, IHTMLDocument2>(content.body, std::move(frames)).Detach();
    return S_OK;
  }

 private:
  PageReader read_;
};

}  // namespace

ComPtr<IWebBrowser2> MakePageBrowser(PageReader read) {
  return MakeObject<PageBrowser, IWebBrowser2>(std::move(read));
}

}  // namespace orvane::plugins

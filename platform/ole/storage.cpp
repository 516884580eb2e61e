/*
 * Stores one named stream of an OLE compound file through libgsf, with an optional summary
 * property set of four text fields. Saving builds the whole file in a memory output with writeAll,
 * hands its bytes to writeWholeFile, and turns the failing step into a result. Loading opens the
 * file through libgsf's stdio input, reads the named stream into the caller's vector, and then
 * reads the summary if one is asked for. GRef drops each library reference at scope end, so every
 * early return releases what it opened.
 */
#include "platform/ole/storage.h"

#include "platform/files/replacing_file.h"
#include "platform/text/native_path.h"

#include <gsf/gsf.h>
#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <cstdio>

namespace plat {

namespace {

constexpr const char* kSummaryStream = "\005SummaryInformation";

// libgsf reports what it meets in a damaged file on stderr; the caller reports the failure instead.
void quietLibraryLog() {
  // As a function-local static, the handlers are installed once per process. Every level but
  // G_LOG_LEVEL_ERROR is dropped, and errors keep GLib's default handling.
  static const bool once = [] {
    for (const char* domain : {"libgsf", "libgsf:msole", "GLib-GObject"})
      g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR),
                        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  (void)once;
}

// Owns one reference, released when it leaves scope; it is kept only as a local.
template <typename T>
struct GRef {
  T* p = nullptr;
  ~GRef() {
    if (p) g_object_unref(p);
  }
};

// An absent text adds nothing. A fresh copy of the name and a new value are handed to the
// metadata.
void insertText(GsfDocMetaData* meta, const char* name, const std::optional<std::string>& text) {
  if (!text) return;
  GValue* value = g_new0(GValue, 1);
  g_value_init(value, G_TYPE_STRING);
  g_value_set_string(value, text->c_str());
  gsf_doc_meta_data_insert(meta, g_strdup(name), value);
}

// A missing or non-string property gives nullopt; a null string reads as empty.
std::optional<std::string> lookupText(GsfDocMetaData* meta, const char* name) {
  GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
  if (!prop) return std::nullopt;
  const GValue* v = gsf_doc_prop_get_val(prop);
  if (!v || !G_VALUE_HOLDS_STRING(v)) return std::nullopt;
  const char* s = g_value_get_string(v);
  return std::string(s ? s : "");
}

// The data stream is written and closed before the summary stream is opened. A failure there skips
// the summary, yet the outfile and the sink are still closed.
bool writeAll(GsfOutput* sink, const std::string& streamName, const void* data, std::size_t bytes,
              const SummaryInformation& summary) {
  GRef<GsfOutfile> file{gsf_outfile_msole_new(sink)};
  if (!file.p) return false;
  bool ok = true;
  {
    GRef<GsfOutput> stream{gsf_outfile_new_child(file.p, streamName.c_str(), FALSE)};
    ok = stream.p && (bytes == 0 || gsf_output_write(stream.p, bytes, static_cast<const guint8*>(data)));
    // The stream is closed even after a failed write, and a failed close fails the save too.
    if (stream.p) ok = gsf_output_close(stream.p) && ok;
  }
  if (ok) {
    // The property set is a courtesy to other tools: a failure here does not fail the save.
    GRef<GsfOutput> props{gsf_outfile_new_child(file.p, kSummaryStream, FALSE)};
    GRef<GsfDocMetaData> meta{gsf_doc_meta_data_new()};
    if (props.p && meta.p) {
      insertText(meta.p, GSF_META_NAME_DESCRIPTION, summary.comments);
      insertText(meta.p, GSF_META_NAME_CREATOR, summary.author);
      insertText(meta.p, GSF_META_NAME_TITLE, summary.title);
      insertText(meta.p, GSF_META_NAME_SUBJECT, summary.subject);
      gsf_doc_meta_data_write_to_msole(meta.p, props.p, FALSE);
    }
    if (props.p) gsf_output_close(props.p);
  }
  ok = gsf_output_close(GSF_OUTPUT(file.p)) && ok;
  // The sink is closed here unless closing the outfile already did so.
  ok = (gsf_output_is_closed(sink) || gsf_output_close(sink)) && ok;
  return ok;
}

}  // namespace

StorageResult WriteCompoundFile(const std::string& path, const std::string& streamName, const void* data,
                                std::size_t bytes, const SummaryInformation& summary) {
  if (path.empty()) return StorageResult::CreateFailed;
  // Made in memory and written by the one writer, which checks every write and keeps the old file
  // when the disk is full; the library's own file output would be trusted instead.
  GRef<GsfOutput> sink{gsf_output_memory_new()};
  if (!sink.p || !writeAll(sink.p, streamName, data, bytes, summary)) return StorageResult::WriteFailed;
  // The bytes belong to the memory output and stay valid while `sink` lives, which covers the
  // write below.
  const guint8* made = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  const auto size = static_cast<qsizetype>(gsf_output_size(sink.p));
  WriteFailure failure;
  if (writeWholeFile(pathFromNative(QByteArrayView(path.data(), static_cast<qsizetype>(path.size()))),
                     QByteArrayView(reinterpret_cast<const char*>(made), made ? size : 0), &failure))
    return StorageResult::Ok;
  // Write, Gone and Replace mean writing failed; any other step means creating the file failed.
  switch (failure.step) {
    case WriteFailure::Step::Write:
    case WriteFailure::Step::Gone:
    case WriteFailure::Step::Replace: return StorageResult::WriteFailed;
    default: return StorageResult::CreateFailed;
  }
}

StorageResult ReadCompoundFile(const std::string& path, const std::string& streamName, std::vector<uint8_t>* data,
                               SummaryInformation* summary) {
  quietLibraryLog();
  GError* error = nullptr;
  // The error is freed either way; only a null input marks the failure.
  GRef<GsfInput> input{gsf_input_stdio_new(path.c_str(), &error)};
  if (error) g_error_free(error);
  error = nullptr;
  if (!input.p) return StorageResult::NotStorage;
  GRef<GsfInfile> file{gsf_infile_msole_new(input.p, &error)};
  if (error) g_error_free(error);
  if (!file.p) return StorageResult::NotStorage;
  GRef<GsfInput> stream{gsf_infile_child_by_name(file.p, streamName.c_str())};
  if (!stream.p) return StorageResult::NoStream;
  gsf_off_t size = gsf_input_size(stream.p);
  // A stream claiming more than the file's size plus 4096 bytes is refused before allocating: a 10
  // 000-byte file allows up to 14 096, so a damaged header cannot force a huge resize.
  if (size < 0 || uint64_t(size) > uint64_t(gsf_input_size(input.p)) + 4096) return StorageResult::OpenFailed;
  // A failed allocation is reported as OpenFailed.
  try {
    data->resize(std::size_t(size));
  } catch (...) {
    return StorageResult::OpenFailed;
  }
  if (size > 0 && !gsf_input_read(stream.p, std::size_t(size), data->data())) return StorageResult::OpenFailed;
  // The summary is cleared first, so a missing or unreadable property set leaves all four fields
  // empty and the read still succeeds.
  if (summary) {
    *summary = {};
    GRef<GsfInput> props{gsf_infile_child_by_name(file.p, kSummaryStream)};
    GRef<GsfDocMetaData> meta{gsf_doc_meta_data_new()};
    if (props.p && meta.p) {
      GError* metaError = gsf_doc_meta_data_read_from_msole(meta.p, props.p);
      if (metaError) {
        g_error_free(metaError);
      } else {
        summary->comments = lookupText(meta.p, GSF_META_NAME_DESCRIPTION);
        summary->author = lookupText(meta.p, GSF_META_NAME_CREATOR);
        summary->title = lookupText(meta.p, GSF_META_NAME_TITLE);
        summary->subject = lookupText(meta.p, GSF_META_NAME_SUBJECT);
      }
    }
  }
  return StorageResult::Ok;
}

}  // namespace plat

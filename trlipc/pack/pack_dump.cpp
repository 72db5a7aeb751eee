// The packet dump of the debug log: every header field and argument of a packet as text.
#include <cstring>

#include "pack/descriptors.h"
#include "pack/pack.h"
#include "pack/packet.h"
#include "pack/types.h"
#include "pack/wire.h"

namespace trl {
namespace {

// The field of the login record that holds the password; the dump never shows its characters.
constexpr int32_t kPasswordField = 2;
// The mask is the same eight characters whatever the stored password.
constexpr char kPasswordMask[] = "********";

// memcpy avoids unaligned reads. A null address yields a zero value, so absent data is printed as
// zeros.
template <typename T>
T load(const unsigned char *at) {
  T value{};
  if (at) std::memcpy(&value, at, sizeof value);
  return value;
}

// This accepts exactly the codes 32 to 126. Every other byte is printed as an octal escape.
bool printable(unsigned char c) {
  return c < 128 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' ||
                     (c > ' ' && c < 127));
}

class Dumper {
 public:
  // group_ resolves structure types and may be null, in which case structures print only their
  // heading.
  Dumper(FILE *out, const rpi_group *group) : out_(out), group_(group) {}

  // n elements of a type 1 to 12 at data.
  void elements(int32_t type, const unsigned char *data, int64_t n, bool tags) {
    if (tags) std::fputs(tag(type), out_);
    // A USD value prints its tag and a space, none of its bytes.
    if (type == USD) {
      std::fputs(" ", out_);
      return;
    }
    const int32_t size = pack_basic_size(type);
    for (int64_t i = 0; i < n; ++i) {
      // Elements are spaced by the basic size, so element i is at data + i * size.
      const unsigned char *at = data ? data + i * size : nullptr;
      switch (type) {
        case CH: {
          const auto c = load<unsigned char>(at);
          if (c == 0) {
            std::fputs("\\0", out_);
          } else if (printable(c)) {
            std::fputc(c, out_);
          } else {
            // For example, byte 7 prints as \007.
            std::fprintf(out_, "\\%03o", c);
          }
          break;
        }
        case UCH: std::fprintf(out_, " %d", load<unsigned char>(at)); break;
        case SH: std::fprintf(out_, " %d", load<int16_t>(at)); break;
        case USH: std::fprintf(out_, " %d", load<uint16_t>(at)); break;
        case LW: std::fprintf(out_, " %d", load<int32_t>(at)); break;
        case ULW: std::fprintf(out_, " %u", load<uint32_t>(at)); break;
        case FL: std::fprintf(out_, " %f", static_cast<double>(load<float>(at))); break;
        case DB: std::fprintf(out_, " %f", load<double>(at)); break;
        // An STR character is printed raw, with no separator, so a string reads as one word.
        case STR: std::fprintf(out_, "%c", load<char>(at)); break;
        case PT: std::fputs(" pointer", out_); break;
        case EL: std::fprintf(out_, " %d", load<int16_t>(at)); break;
        default: break;
      }
    }
  }

  // A value of count elements (or instances) held at data.
  void value(int32_t type, int32_t count, const unsigned char *data, int64_t n, bool tags, int depth,
             bool mask = false) {
    // A DYNA value reads a dyna_array header from data. A structure is printed one indentation
    // level deeper.
    if (type == DYNA) {
      dyna(load<dyna_array>(data), tags);
    } else if (pack_is_struct(type)) {
      structure(type, n, data, depth + 1, mask);
    } else {
      elements(type, data, n, tags);
    }
  }

  void structure(int32_t type, int64_t instances, const unsigned char *data, int depth, bool mask) {
    const rpi_struct *s = pack_find_struct(group_, type);
    // The heading shows the structure number relative to PACK_STRUCT_BASE, so the login record
    // prints as STRUCT #0.
    std::fprintf(out_, "STRUCT #%d :\n", type - PACK_STRUCT_BASE);
    // An unknown structure, or one nested beyond kMaxStructDepth, gets its heading and nothing
    // more.
    if (!s || depth > kMaxStructDepth) return;
    // A negative size stops the instance loop before any instance is printed.
    const int64_t size = pack_element_size_of(group_, type, depth);
    for (int64_t k = 0; k < instances && size >= 0; ++k) {
      if (k > 0) std::fprintf(out_, "\n    %*c--------\n", 4 * depth, ' ');
      const unsigned char *at = data ? data + k * size : nullptr;
      for (int32_t f = 0; f < s->field_count; ++f) {
        const rpi_field &field = s->fields[f];
        if (f > 0) std::fputs("\n", out_);
        std::fprintf(out_, "    %*c", 4 * depth, ' ');
        std::fprintf(out_, "Element #%d ", f);
        std::fprintf(out_, "(%6d) ", field.count);
        // mask is not passed into nested values, so only field 2 of the outermost structure is
        // hidden.
        if (mask && f == kPasswordField && field.type == CH) {
          // One fixed text whatever the password: neither its characters nor its length show.
          std::fputs(tag(CH), out_);
          std::fputs(kPasswordMask, out_);
        } else if (field.type == CH || basic_field(field.type)) {
          elements(field.type, at, held(field.type, field.count, at), true);
        } else {
          // Non-basic fields print the full count limit. There is no terminator scan for them.
          value(field.type, field.count, at, pack_count_limit(field.count), true, depth);
        }
        // The cursor moves by the field's full declared size, not by what was printed. A short
        // terminated string therefore does not shift later fields.
        if (at) at += pack_size_of(group_, field.type, field.count, depth + 1);
      }
    }
  }

  void dyna(const dyna_array &header, bool tags) {
    if (tags) std::fputs("Dynamic Data:\n", out_);
    std::fputs("\n    --------\n", out_);
    std::fputs("    ", out_);
    std::fprintf(out_, "Number of data elements : %d\n", header.count);
    for (int i = 0; i < header.count && header.elements; ++i) {
      const dyna_elem &element = header.elements[i];
      std::fputs("    ", out_);
      std::fprintf(out_, "Element #%d ", i);
      std::fprintf(out_, "(%6d) ", element.size);
      value(element.type, element.size, static_cast<const unsigned char *>(element.data),
            element.size > 0 ? element.size : 1, true, 0);
      std::fputs("\n", out_);
    }
    std::fputs("\n    --------\n", out_);
  }

 private:
  // DYNA lies inside the CH to EL range but needs value() to read its header.
  static bool basic_field(int32_t type) { return type >= CH && type <= EL && type != DYNA; }

  // How many elements of a structure field to print: a terminated field up to its terminator.
  int64_t held(int32_t type, int32_t count, const unsigned char *at) const {
    // A non-negative count prints the whole limit. A negative count with no data, a PT or a USD
    // prints one element.
    const int64_t limit = pack_count_limit(count);
    if (count >= 0 || !at || type == PT || type == USD) return count < 0 ? 1 : limit;
    const int32_t size = pack_basic_size(type);
    // A negative count marks a terminated field, which is printed up to and including the first
    // all-zero element. CH count -10 holding "ab\0" gives 3.
    for (int64_t i = 0; i < limit; ++i) {
      bool zero = true;
      for (int32_t b = 0; b < size; ++b) zero = zero && at[i * size + b] == 0;
      if (zero) return i + 1;
    }
    return limit;
  }

  // The CH and STR tags end in a space because their characters follow without separators.
  static const char *tag(int32_t type) {
    switch (type) {
      case CH: return " CH : ";
      case UCH: return "UCH :";
      case SH: return " SH :";
      case USH: return "USH :";
      case LW: return " LW :";
      case ULW: return "ULW :";
      case FL: return " FL :";
      case DB: return " DB :";
      case STR: return "STR : ";
      case USD: return "USD :";
      case PT: return " PT :";
      case EL: return " EL :";
      default: return "";
    }
  }

  FILE *out_;
  const rpi_group *group_;
};

// Prints the blocks of a USD argument at *position ("USD : " and their bytes) and steps over them: one
// block for a scalar, count blocks for a fixed count, up to FF FF within -count blocks for a terminated
// list.
void dump_blocks(FILE *stream, const ipc_buffer *packet, int32_t *position, int32_t count) {
  std::fputs("USD : ", stream);
  const int64_t limit = pack_count_limit(count);
  int32_t at = *position;
  for (int64_t i = 0; i < limit; ++i) {
    // Each block needs a 2-byte length first. When the packet is short, error 800 is printed and
    // *position is left unchanged.
    if (!packet || !packet->data || at + 2 > packet->length) {
      std::fprintf(stream, "\nBAD extract status for this argument element : %d", 800);
      return;
    }
    const uint16_t length = wire::get16(packet->data + at);
    // FF FF ends only a terminated list. In a fixed count it is read as a length and checked
    // against the packet.
    if (count < 0 && length == 0xFFFF) {
      at += 2;
      break;
    }
    if (at + 2 + length > packet->length) {
      std::fprintf(stream, "\nBAD extract status for this argument element : %d", 800);
      return;
    }
    std::fwrite(packet->data + at + 2, 1, length, stream);
    at += 2 + length;
  }
  *position = at;
}

char direction_mark(int32_t direction) { return direction == RPI_IN ? 'I' : direction == RPI_OUT ? 'O' : '?'; }

}  // namespace

void pack_dump(const ipc_buffer *packet, bool is_request, FILE *stream) {
  if (!stream) return;
  // These start at 0, so a header field that fails to extract is printed as 0.
  int group = 0, message = 0, sequence = 0, number = 0;
  int32_t length = 0;
  if (packet_group(packet, &group) != 0) std::fputs("BAD status extracting group number\n", stream);
  if (packet_message_number(packet, &message) != 0) std::fputs("BAD status extracting message number\n", stream);
  if (packet_sequence_number(packet, &sequence) != 0) std::fputs("BAD status extracting sequence number\n", stream);
  if (packet_number(packet, &number) != 0) std::fputs("BAD status extracting packet number\n", stream);
  if (packet_length(packet, &length) != 0) std::fputs("BAD status extracting packet length\n", stream);
  std::fprintf(stream, "Group number      : %d\n", group);
  std::fprintf(stream, "Message number    : %d\n", message);
  std::fprintf(stream, "Sequence number   : %d\n", sequence);
  std::fprintf(stream, "Packet number     : %d\n", number);
  std::fprintf(stream, "Packet length     : %d\n", length);
  std::fflush(stream);

  rpi_function entry{};
  // The unreported look-up is used, so dumping an unknown function adds no pack error reports. The
  // dump stops after the header.
  if (rpi_lookup_function(group, message, &entry) != 0) {
    std::fputs("BAD status getting the function descriptor :$d\n", stream);
    std::fflush(stream);
    return;
  }

  const bool have_lead = packet && packet->data && packet->length >= kPacketHeaderSize;
  int32_t position;
  // Requests, and replies with a non-zero packet number, carry an async flag byte after the
  // header. Only reply packet 0 carries a 4-byte status, and the arguments start after whichever
  // is present.
  if (is_request || number != 0) {
    int flag = 0;
    if (have_lead && packet->length >= kPacketHeaderSize + 1) {
      flag = packet->data[kPacketHeaderSize];
    } else {
      std::fprintf(stream, "BAD status extracting async flag :%d\n", 800);
    }
    std::fprintf(stream, "Async flag        : %d\n", flag);
    position = kRequestArgsOffset;
  } else {
    int32_t status = 0;
    if (have_lead && packet->length >= kReplyArgsOffset) {
      status = static_cast<int32_t>(wire::get32(packet->data + kPacketHeaderSize));
    } else {
      std::fprintf(stream, "BAD status extracting returned status :%d\n", 800);
    }
    std::fprintf(stream, "Return status     : %d\n", status);
    position = kReplyArgsOffset;
  }

  const rpi_group *record = rpi_find_group(group);
  Dumper dumper(stream, record);
  const int32_t wanted = is_request ? RPI_IN : RPI_OUT;
  // Only the low 8 bits of arg_count are used.
  const int n = entry.args ? entry.arg_count & 0xFF : 0;
  bool el_pending = false;
  int el_value = 0;
  for (int i = 0; i < n; ++i) {
    const rpi_arg &arg = entry.args[i];
    std::fflush(stream);
    std::fprintf(stream, "Argument #%d ", i);
    std::fprintf(stream, "(%6d) ", arg.count);
    std::fprintf(stream, "(%c) ", direction_mark(arg.direction));

    // Arguments of the other direction are listed but marked as not in this packet.
    bool belongs = arg.direction == wanted;
    int32_t count = arg.count;
    if (arg.type == EL && i + 1 < n && entry.args[i + 1].count == PACK_COUNT_FROM_EL) {
      // The EL travels when the array it counts does; its value is read ahead for that array.
      belongs = entry.args[i + 1].direction == wanted;
      el_pending = belongs;
      el_value = 0;
      // The EL is only peeked at, so position does not move. The EL itself is then extracted as an
      // ordinary argument.
      if (belongs && packet && packet->data && position >= 0 && position + 2 <= packet->length)
        el_value = static_cast<int16_t>(wire::get16(packet->data + position));
    } else if (arg.count == PACK_COUNT_FROM_EL) {
      // The counted array is printed only if the EL before it travelled and held at least 1. With
      // EL 0, the array is shown as not built.
      belongs = belongs && el_pending && el_value >= 1;
      count = el_value;
      el_pending = false;
    }
    if (!belongs) {
      std::fputs("Not built into packet.", stream);
      std::fputs("\n", stream);
      continue;
    }

    if (arg.type == USD) {
      // The engine never extracts blocks, but the dump must step over them to read what follows.
      dump_blocks(stream, packet, &position, count);
      std::fputs("\n", stream);
      continue;
    }
    const int32_t before = position;
    ipc_buffer fresh{};
    // The argument is extracted into fresh, and position is advanced past it.
    const int status = packxtr_fresh(packet, &position, arg.type, count, &fresh);
    if (status != 0) {
      std::fprintf(stream, "\nBAD extract status for this argument element : %d", status);
    } else {
      const int32_t size = pack_basic_size(arg.type);
      int64_t elements = pack_count_limit(count);
      // For a terminated basic array, the element count is the bytes consumed divided by the size.
      // 12 bytes of LW gives 3.
      if (count < 0 && !pack_is_struct(arg.type) && arg.type != PT && size > 0) elements = (position - before) / size;
      if (arg.type == PT && count < 0) elements = 1;
      // Only the first argument of the login message, or of message 0, is masked, and only when it
      // has the login record type.
      const bool mask = (message == IPC_MSG_LOGIN || message == 0) && i == 0 && arg.type == kLoginRecordType;
      dumper.value(arg.type, count, fresh.data, elements, true, 0, mask);
    }
    // fresh is released after a failed extraction as well as after a successful one.
    pack_fresh_release(group, arg.type, count, &fresh);
    std::fputs("\n", stream);
  }
  std::fflush(stream);
}

}  // namespace trl

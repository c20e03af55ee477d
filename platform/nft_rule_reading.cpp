/*
 * Walks a rule's expressions in order, answering each condition with yes, no or unknown. The left
 * side of a match becomes a Field, the datagram's own value for it, which is then tested against
 * the right side; a verdict map sends its key and entries through the same steps. The answers are
 * merged into one for the rule, and the first verdict ends the walk. A condition that cannot be
 * read counts as unknown and leaves its reason in plain words.
 */
#include "platform/nft_rule_reading.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace vexa::nft {
namespace {

using nlohmann::json;

// The value a datagram holds in the field a match reads. `absent`: the match asks for a header
// the datagram does not have (a TCP port, an IPv6 address), so it is never met: nft adds the
// protocol test to such a match itself and leaves it out of the listing.
struct Field {
  // Starts as unread, so a Field counts as a value or as absent only where a reader says so.
  enum class Kind { value, absent, unread } kind = Kind::unread;
  std::int64_t first = 0;  // a number, or the range it is one of; last < first when none
  std::int64_t last = -1;
  std::string name;           // a name it also goes by ("udp", "established", the interface)
  bool name_is_glob = false;  // an interface name, which a rule may give as "eth*"
  std::string unread;         // why it cannot be read
};

constexpr std::int64_t udp_protocol_number = 17;
constexpr std::int64_t ipv4_family_number = 2;
constexpr std::int64_t ipv4_ethertype = 0x0800;

// Carries both forms of one value, so a rule that says 17 and one that says "udp" are both met.
Field number(std::int64_t value, std::string name) {
  return {Field::Kind::value, value, value, std::move(name), false, ""};
}

Field unread(std::string why) {
  Field field;
  field.unread = std::move(why);
  return field;
}

// A missing key and a value that is not a string both give "", which read_payload takes as a match
// without a named protocol.
std::string text_at(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Headers a UDP datagram over IPv4 does not carry.
bool is_other_header(const std::string& protocol) {
  constexpr std::array<std::string_view, 11> others = {
      "tcp", "sctp", "dccp", "icmp", "icmpv6", "igmp", "ip6", "esp", "ah", "comp", "udplite"};
  return std::find(others.begin(), others.end(), protocol) != others.end();
}

Field read_payload(const json& payload, const Datagram& datagram) {
  const std::string protocol = text_at(payload, "protocol");
  const std::string field = text_at(payload, "field");
  if (protocol.empty()) return unread("a match on raw packet bytes");
  // In nft, th is the transport header of whatever protocol the packet has, so here its dport is
  // the UDP one. The name stays empty, by which is_member knows that a text on the right is a
  // port's name and not just a different value.
  if ((protocol == "udp" || protocol == "th") && field == "dport") {
    return {Field::Kind::value, datagram.first_port, datagram.last_port, "", false, ""};
  }
  if (protocol == "ip" && field == "protocol") return number(udp_protocol_number, "udp");
  if (is_other_header(protocol)) {
    Field missing;
    missing.kind = Field::Kind::absent;
    return missing;
  }
  return unread("a match on " + protocol + " " + field);
}

Field read_meta(const std::string& key, const Datagram& datagram) {
  if (key == "l4proto") return number(udp_protocol_number, "udp");
  if (key == "nfproto") return number(ipv4_family_number, "ipv4");
  if (key == "protocol") return number(ipv4_ethertype, "ip");
  if (key == "iifname" || key == "iif") {
    if (datagram.interface_name.empty()) {
      return unread("a match on the input interface (the local address's is not known)");
    }
    // The number range stays empty: an interface is compared by name alone.
    Field field;
    field.kind = Field::Kind::value;
    field.name = std::string(datagram.interface_name);
    field.name_is_glob = true;
    return field;
  }
  return unread("a match on meta " + key);
}

Field read_field(const json& left, const Datagram& datagram) {
  if (!left.is_object()) return unread("a condition this check does not read");
  if (const auto payload = left.find("payload"); payload != left.end() && payload->is_object()) {
    return read_payload(*payload, datagram);
  }
  if (const auto meta = left.find("meta"); meta != left.end() && meta->is_object()) {
    return read_meta(text_at(*meta, "key"), datagram);
  }
  if (const auto ct = left.find("ct"); ct != left.end() && ct->is_object()) {
    const std::string key = text_at(*ct, "key");
    if (key == "state") {
      Field field;
      field.kind = Field::Kind::value;
      // With this, "established,related" is a yes for an answer to this host and a no for a
      // datagram that opens a conversation.
      field.name = datagram.opens_conversation ? "new" : "established";
      return field;
    }
    return unread("a match on ct " + key);
  }
  const std::string what = left.empty() ? std::string("?") : left.begin().key();
  return unread("a condition this check does not read (" + what + ")");
}

// The reason is filled in only when truth is unknown.
struct Answer {
  Truth truth = Truth::no;
  std::string unread;
};

Answer unknown(std::string why) {
  return {Truth::unknown, std::move(why)};
}

bool name_matches(const Field& field, const std::string& name) {
  // The star belongs to the rule: "eth*" is cut to "eth", which "eth0" starts with. Without the
  // glob flag a star is compared as an ordinary character.
  if (field.name_is_glob && name.ends_with('*')) {
    return field.name.starts_with(std::string_view(name).substr(0, name.size() - 1));
  }
  return field.name == name;
}

std::string range_text(const Field& field) {
  return field.first == field.last ? std::to_string(field.first)
                                   : std::to_string(field.first) + "-" + std::to_string(field.last);
}

// Whether the field's value is one of `right`: a number, a name, a range, or an anonymous set
// (or list of flags) of them. A range of values (the TFTP data ports) is in only when all of
// it is; when part of it is, the answer is not known.
Answer is_member(const Field& field, const json& right) {
  // An array, a {"set": [...]} object and a single value all become one list, so the loop below
  // has one form to deal with.
  std::vector<json> elements;
  if (right.is_array()) {
    elements.assign(right.begin(), right.end());
  } else if (const auto set = right.is_object() ? right.find("set") : right.end();
             right.is_object() && set != right.end() && set->is_array()) {
    elements.assign(set->begin(), set->end());
  } else {
    elements.push_back(right);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> covered;
  for (const json& element : elements) {
    if (element.is_string()) {
      const std::string text = element.get<std::string>();
      // A matching name or an element that cannot be read ends the loop at once, while numbers and
      // ranges are only gathered for the count further down.
      if (text.starts_with('@')) return unknown("the named set " + text);
      if (name_matches(field, text)) return {Truth::yes, ""};
      // Service names are not looked up, so a port given by name stays unknown. For a field that
      // has a name, a different name is simply no match.
      if (field.name.empty()) return unknown("a port given by name (" + text + ")");
    } else if (element.is_number_integer()) {
      const auto value = element.get<std::int64_t>();
      covered.emplace_back(value, value);
    } else if (const auto range = element.is_object() ? element.find("range") : element.end();
               element.is_object() && range != element.end() && range->is_array() &&
               range->size() == 2 && (*range)[0].is_number_integer() &&
               (*range)[1].is_number_integer()) {
      covered.emplace_back((*range)[0].get<std::int64_t>(), (*range)[1].get<std::int64_t>());
    } else {
      return unknown("a value this check does not read");
    }
  }
  // The field has no numbers, and none of the names above matched.
  if (field.last < field.first) return {Truth::no, ""};
  // How much of [first, last] the elements cover, counting overlapping elements once.
  std::sort(covered.begin(), covered.end());
  // Sorting by low end lets next_uncovered move forward only. For ports 100-109 and the elements
  // 100-104, 103-106 and 105-120, the loop adds 5, then 2 (105-106), then 3 (107-109): 10 of 10, a
  // yes. With 100-104 alone it would be 5 of 10, so unknown.
  std::int64_t next_uncovered = field.first;
  std::int64_t count = 0;
  for (const auto& [low, high] : covered) {
    const std::int64_t from = std::max(low, next_uncovered);
    const std::int64_t to = std::min(high, field.last);
    if (from > to) continue;
    count += to - from + 1;
    next_uncovered = to + 1;
  }
  if (count == 0) return {Truth::no, ""};
  if (count == field.last - field.first + 1) return {Truth::yes, ""};
  return unknown("a port match that covers only part of " + range_text(field));
}

// Not knowing whether a value is in a set leaves it just as open whether it is outside, so unknown
// stays.
Truth negated(Truth truth) {
  if (truth == Truth::unknown) return truth;
  return truth == Truth::yes ? Truth::no : Truth::yes;
}

Answer compare(const std::string& op, const Field& field, const json& right) {
  if (op == "==" || op == "in") return is_member(field, right);
  if (op == "!=") {
    Answer answer = is_member(field, right);
    // For ports 100-109, "!= 200" turns a no into a yes, while "!= 105" stays unknown because it
    // holds for some of the ports and not for others.
    answer.truth = negated(answer.truth);
    return answer;
  }
  // Order is turned into a range so that is_member can judge it: ports 100-109 against "< 105" are
  // tested with 0-104, which covers five of ten and gives unknown. Fields without numbers, and
  // other operators, fall through to the unknown at the end.
  if (right.is_number_integer() && field.last >= field.first) {
    const auto bound = right.get<std::int64_t>();
    constexpr std::int64_t lowest = 0;
    constexpr std::int64_t highest = std::numeric_limits<std::uint32_t>::max();
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    if (op == "<") range = {lowest, bound - 1};
    if (op == "<=") range = {lowest, bound};
    if (op == ">") range = {bound + 1, highest};
    if (op == ">=") range = {bound, highest};
    // The nested braces build {"range": [low, high]}, the form is_member reads. An empty range
    // such as 0 to -1, from "< 0", covers nothing and gives a no.
    if (range) return is_member(field, json{{"range", {range->first, range->second}}});
  }
  return unknown("a comparison this check does not read (" + op + ")");
}

Answer read_match(const json& match, const Datagram& datagram) {
  // value() throws on JSON that is not an object, so the caller checks `match` first. A missing
  // left side becomes null and ends as unknown.
  const Field field = read_field(match.value("left", json()), datagram);
  // Settled before the operator is looked at: "tcp dport != 22" is not met by a UDP datagram,
  // where negating a no would make it a yes.
  if (field.kind == Field::Kind::absent) return {Truth::no, ""};
  if (field.kind == Field::Kind::unread) return unknown(field.unread);
  return compare(text_at(match, "op"), field, match.value("right", json()));
}

// is_verdict tells an expression that is no verdict at all from one whose decision is none, such
// as continue.
struct Verdict {
  bool is_verdict = false;
  Decision decision = Decision::none;
  std::string unread;
};

Verdict read_verdict(const json& expression) {
  // The key alone is tested, as nft lists such a verdict with null for its value.
  if (expression.contains("accept")) return {true, Decision::accept, ""};
  // A reject also tells the sender, but either way the datagram does not get in.
  if (expression.contains("drop") || expression.contains("reject")) {
    return {true, Decision::drop, ""};
  }
  if (expression.contains("continue")) return {true, Decision::none, ""};
  for (const char* passing : {"jump", "goto"}) {
    if (const auto found = expression.find(passing); found != expression.end()) {
      const std::string target = found->is_object() ? text_at(*found, "target") : std::string();
      return {true, Decision::unknown,
              std::string(passing == std::string_view("jump") ? "jumps" : "goes") + " to chain " +
                  target};
    }
  }
  if (expression.contains("return")) {
    return {true, Decision::unknown, "returns to the chain it came from"};
  }
  if (expression.contains("queue")) {
    return {true, Decision::unknown, "hands the packet to a program (queue)"};
  }
  return {};
}

// A verdict map: the verdict stored under the datagram's value, none when it has no entry.
Verdict read_vmap(const json& vmap, const Datagram& datagram) {
  const Field field = read_field(vmap.value("key", json()), datagram);
  // is_verdict is set even when the map yields nothing, so read_rule stops at the map and the
  // datagram goes on to the next rule.
  if (field.kind == Field::Kind::absent) return {true, Decision::none, ""};
  if (field.kind == Field::Kind::unread) return {true, Decision::unknown, field.unread};
  const json data = vmap.value("data", json());
  if (data.is_string()) {
    return {true, Decision::unknown, "the named map " + data.get<std::string>()};
  }
  const auto entries = data.is_object() ? data.find("set") : data.end();
  if (!data.is_object() || entries == data.end() || !entries->is_array()) {
    return {true, Decision::unknown, "a verdict map this check does not read"};
  }
  for (const json& entry : *entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[1].is_object()) {
      return {true, Decision::unknown, "a verdict map this check does not read"};
    }
    // Wrapped as a list of one, the entry's key goes through the same test as the right side of a
    // match, ranges included.
    const Answer answer = is_member(field, json::array({entry[0]}));
    // An entry that cannot be judged ends the search, since the verdict stored there may be the
    // one that applies.
    if (answer.truth == Truth::unknown) return {true, Decision::unknown, answer.unread};
    if (answer.truth == Truth::yes) {
      const Verdict verdict = read_verdict(entry[1]);
      return verdict.is_verdict
                 ? verdict
                 : Verdict{true, Decision::unknown, "a verdict this check does not read"};
    }
  }
  return {true, Decision::none, ""};
}

// Statements that neither test the packet nor decide its fate.
bool is_bookkeeping(const json& expression) {
  constexpr std::array<const char*, 6> keys = {"counter", "log", "mangle",
                                               "notrack", "set", "meta"};
  return std::any_of(keys.begin(), keys.end(),
                     [&](const char* key) { return expression.contains(key); });
}

// A no outweighs unknown: one condition that fails settles the rule, whatever the unread ones
// would have said.
Truth both(Truth a, Truth b) {
  if (a == Truth::no || b == Truth::no) return Truth::no;
  if (a == Truth::unknown || b == Truth::unknown) return Truth::unknown;
  return Truth::yes;
}

}  // namespace

// applies starts as yes, so a rule without conditions fits any datagram. A failed condition does
// not stop the loop: decision and unread are filled in even when applies is no, so they have
// meaning only together with applies.
RuleReading read_rule(const json& expressions, const Datagram& datagram) {
  RuleReading reading;
  if (!expressions.is_array()) {
    reading.applies = Truth::unknown;
    reading.unread.emplace_back("a rule this check does not read");
    return reading;
  }
  for (const json& expression : expressions) {
    if (!expression.is_object()) continue;
    Verdict verdict;
    if (const auto match = expression.find("match"); match != expression.end()) {
      const Answer answer = match->is_object() ? read_match(*match, datagram)
                                               : unknown("a condition this check does not read");
      reading.applies = both(reading.applies, answer.truth);
      if (answer.truth == Truth::unknown) reading.unread.push_back(answer.unread);
      continue;
    }
    if (const auto vmap = expression.find("vmap"); vmap != expression.end() && vmap->is_object()) {
      verdict = read_vmap(*vmap, datagram);
    } else {
      verdict = read_verdict(expression);
    }
    if (verdict.is_verdict) {
      reading.decision = verdict.decision;
      if (!verdict.unread.empty()) reading.unread.push_back(verdict.unread);
      break;  // nothing after a verdict is reached
    }
    if (!is_bookkeeping(expression)) {
      // What this statement does to the packet is not known, so a yes drops to unknown, while a no
      // stays.
      reading.applies = both(reading.applies, Truth::unknown);
      const std::string what = expression.empty() ? std::string("?") : expression.begin().key();
      reading.unread.push_back("the statement " + what);
    }
  }
  return reading;
}

}  // namespace vexa::nft

// Ranges and the plan of a search; see sweep_plan.h.
#include "discovery/sweep_plan.h"

#include <algorithm>
#include <set>

namespace trellan {
namespace {

// A dotted address written out in full: four numbers, nothing else.
std::optional<Ipv4Address> strict_address(std::string_view text)
{
    // Signs, letters and inner blanks are turned away before the parser sees them; how many parts
    // there are and how large each may be is left to from_dotted.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    return Ipv4Address::from_dotted(text);
}

// Strips blanks only, so a tab stays and makes the address check fail. The result is a view into
// the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::uint64_t AddressRange::size() const
{
    const std::uint64_t all = std::uint64_t{last.bits()} - first.bits() + 1;
    // A /24 spans 256 and counts 254; a /31 (2) and a /32 (1) keep all of theirs. This must stay
    // in step with addresses() and contains().
    return subnet && all > 2 ? all - 2 : all;
}

std::vector<Ipv4Address> AddressRange::addresses() const
{
    std::vector<Ipv4Address> out;
    std::uint32_t from = first.bits();
    std::uint32_t to = last.bits();
    // Tests the distance between the ends, not the count: a /30 has distance 3 and keeps its two
    // middle addresses, a /31 has distance 1 and keeps both ends.
    if (subnet && to - from >= 2) {
        ++from;
        --to;
    }
    // Takes memory for the whole range at once, which is why make_sweep_plan checks size() against
    // the limit before it calls this.
    out.reserve(static_cast<std::size_t>(std::uint64_t{to} - from + 1));
    for (std::uint64_t bits = from; bits <= to; ++bits)
        out.emplace_back(static_cast<std::uint32_t>(bits));
    return out;
}

bool AddressRange::contains(Ipv4Address address) const
{
    if (address < first || last < address)
        return false;
    // Same condition as in addresses(). The plan picks known addresses with contains() and the
    // rest with addresses(), so a difference would let a network or broadcast address into the
    // targets.
    if (subnet && last.bits() - first.bits() >= 2)
        return address != first && address != last;
    return true;
}

std::string AddressRange::text() const
{
    if (subnet) {
        const std::uint32_t span = last.bits() - first.bits();
        int prefix = 32;
        while (prefix > 0 && (span >> (32 - prefix)) != 0)
            --prefix;
        return first.text() + "/" + std::to_string(prefix);
    }
    return first.text() + "-" + last.text();
}

std::optional<AddressRange> parse_range(std::string_view text)
{
    text = trimmed(text);
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::optional<Ipv4Address> address = strict_address(text.substr(0, slash));
        const std::string_view digits = text.substr(slash + 1);
        // At most two digits get through, so stoi below can neither throw nor overflow; 33 to 99
        // are caught by the check after it.
        if (!address || digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const int prefix = std::stoi(std::string(digits));
        if (prefix > 32)
            return std::nullopt;
        const Ipv4Subnet subnet{*address, Ipv4Address::mask_of_prefix(prefix)};
        return AddressRange{subnet.network(), subnet.broadcast(), true};
    }
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        const std::optional<Ipv4Address> first = strict_address(trimmed(text.substr(0, dash)));
        const std::optional<Ipv4Address> last = strict_address(trimmed(text.substr(dash + 1)));
        // Equal ends are allowed and give a range of one address.
        if (!first || !last || *last < *first)
            return std::nullopt;
        return AddressRange{*first, *last, false};
    }
    // A lone address is accepted as well, as a range that starts and ends on it.
    if (const std::optional<Ipv4Address> single = strict_address(text))
        return AddressRange{*single, *single, false};
    return std::nullopt;
}

AddressRange default_range(const Ipv4Subnet& adapter)
{
    const int prefix = adapter.prefix_length().value_or(24);
    const Ipv4Subnet narrowed{adapter.address, Ipv4Address::mask_of_prefix(std::max(prefix, 24))};
    return AddressRange{narrowed.network(), narrowed.broadcast(), true};
}

bool SweepPlan::is_own(Ipv4Address address) const
{
    // `own` holds only what overlaps the plan's range, so the answer is meaningful for addresses
    // inside that range; another address of this computer outside it gives false.
    return std::ranges::any_of(own, [&](const Ipv4Subnet& s) { return s.contains(address); });
}

std::optional<AdapterAddress> adapter_for(const std::vector<AdapterAddress>& adapters,
                                          Ipv4Address address)
{
    // With overlapping subnets the order of the list decides, not the narrowest match.
    for (const AdapterAddress& a : adapters)
        if (!a.loopback && a.subnet.contains(address))
            return a;
    return std::nullopt;
}

std::variant<SweepPlan, Sentence> make_sweep_plan(const std::vector<AdapterAddress>& adapters,
                                                  const std::string& adapter_name,
                                                  const std::string& range_text,
                                                  const KnownAddresses& known)
{
    std::optional<AdapterAddress> chosen;
    if (!adapter_name.empty()) {
        // An adapter can appear once for each of its addresses. The first entry stands for it here
        // and supplies the default range; the loop further down may settle on another entry of the
        // same name.
        for (const AdapterAddress& a : adapters)
            if (a.adapter == adapter_name) {
                chosen = a;
                break;
            }
        if (!chosen)
            return Sentence{Str::FindUnknownAdapter, {adapter_name}};
    }

    SweepPlan plan;
    // Text of blanks alone counts as no range. A range that was typed takes precedence over the
    // chosen adapter's subnet.
    if (!trimmed(range_text).empty()) {
        const std::optional<AddressRange> range = parse_range(range_text);
        if (!range)
            return Sentence{Str::FindBadRange, {std::string(trimmed(range_text))}};
        if (range->size() > max_range_addresses)
            return Sentence{Str::FindRangeTooLarge,
                            {range->text(), std::to_string(range->size()),
                             std::to_string(max_range_addresses)}};
        plan.range = *range;
    } else if (chosen) {
        plan.range = default_range(chosen->subnet);
    } else {
        return Sentence{Str::FindChooseAdapter, {}};
    }

    // The adapter the range lies on: the one chosen (its address in the
    // range's network if it has one there), else the first one whose subnet
    // holds the range's start.
    for (const AdapterAddress& a : adapters) {
        // With an adapter chosen, only the entries of that name are considered, loopback or not;
        // without one, loopback entries are passed over.
        if (chosen ? a.adapter != chosen->adapter : a.loopback)
            continue;
        // One end inside the subnet is enough, so a range that begins before the subnet and ends
        // in it still finds this adapter.
        if (a.subnet.contains(plan.range.first) || a.subnet.contains(plan.range.last)) {
            plan.adapter = a.adapter;
            plan.adapter_address = a.subnet.address;
            break;
        }
    }
    // The chosen adapter is kept even when neither end of the range lies in its subnets; its first
    // address then stands in. Without a choice both fields stay empty.
    if (plan.adapter.empty() && chosen) {
        plan.adapter = chosen->adapter;
        plan.adapter_address = chosen->subnet.address;
    }

    for (const AdapterAddress& a : adapters) {
        // Every address of a loopback subnet is this computer's.
        const Ipv4Subnet own =
            a.loopback ? a.subnet : Ipv4Subnet{a.subnet.address, Ipv4Address(~0u)};
        // Two intervals overlap when each begins no later than the other ends. With a mask of all
        // ones, network and broadcast are both the adapter's own address, so this asks whether
        // that address lies between the ends. A loopback subnet is kept whole even if the range
        // covers only part of it.
        if (own.network() <= plan.range.last && plan.range.first <= own.broadcast())
            plan.own.push_back(own);
    }

    std::set<Ipv4Address> taken;
    // insert() reports whether the address is new, so a repeated candidate is taken once.
    // Candidates outside the range are dropped: knowing an address does not widen the search.
    for (const Ipv4Address candidate : known.candidates)
        if (plan.range.contains(candidate) && taken.insert(candidate).second)
            plan.targets.push_back(candidate);
    for (const Ipv4Address address : plan.range.addresses())
        if (!taken.contains(address))
            plan.targets.push_back(address);
    return plan;
}

} // namespace trellan

// The search; see device_sweep.h.
#include "discovery/device_sweep.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <unordered_map>

namespace trellan {
namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the system takes to give up resolving an address (3 probes,
// 1 s apart, on Linux).
constexpr milliseconds resolution_time{3000};
// How often the neighbour table is read during a search, so that hardware
// addresses show as they come and none has aged out by the end.
constexpr milliseconds table_interval{500};
// Caps how often progress goes to the observer. Found devices are not held back by it; they are
// reported as they come.
constexpr milliseconds report_interval{50};
// Upper bound for one wait in collect(), and so for how long a stop request can go unnoticed.
constexpr milliseconds longest_wait{10};
// A send the system had no room for is tried again after this.
constexpr milliseconds busy_pause{10};

// A moment at which target `index` is due again: for its next request in retries_, for giving up
// in finals_.
struct Deadline {
    std::size_t index;
    steady::time_point at;
};

// `answered` means an echo came back, `settled` that nothing more is asked of the target. An echo
// sets both; a refused send or a last time-out sets only `settled`.
struct TargetState {
    unsigned sent = 0;
    bool answered = false;
    bool settled = false;
};

// One search on the calling thread. Each pass of run() sends what is due, settles targets whose
// last request timed out, then waits for echoes and picks up ARP answers. The index of a target in
// the plan is its identity throughout: in state_, in the deadlines and in the echo batch.
// Everything but the timing is held by reference and must outlive the object.
class Sweep {
public:
    Sweep(const SweepPlan& plan, const KnownAddresses& known, SweepSystem& system,
          SweepObserver& observer, const SweepTiming& timing)
        : plan_(plan), known_(known), system_(system), observer_(observer), timing_(timing),
          state_(plan.targets.size())
    {
        // Used to tell whether an address belongs to the plan, since the neighbour table and ARP
        // may name others.
        for (std::size_t i = 0; i < plan.targets.size(); ++i)
            index_of_.emplace(plan.targets[i].bits(), i);
    }

    // To be called once: the outcome is moved out on return. Without echo there is no search, and
    // the result carries just the total and the error.
    SweepOutcome run()
    {
        outcome_.total = plan_.targets.size();
        Result<std::unique_ptr<EchoBatch>> echo = system_.open_echo();
        if (!echo) {
            outcome_.error = echo.message();
            return std::move(outcome_);
        }
        echo_ = std::move(*echo);
        open_arp();
        set_first_request_budget();

        // At least 1 us: with a zero interval next_slot would never move past `now`, and the loop
        // below would send everything due in one go.
        const auto interval =
            std::chrono::microseconds(std::max<std::uint32_t>(timing_.interval_us, 1));
        const milliseconds timeout(timing_.timeout_ms);
        steady::time_point next_slot = steady::now();
        steady::time_point next_table = next_slot + table_interval;
        steady::time_point next_report = next_slot;
        while (settled_ < state_.size()) {
            if (observer_.stopped()) {
                outcome_.stopped = true;
                break;
            }
            steady::time_point now = steady::now();
            while (now >= next_slot) {
                const std::optional<std::size_t> pick = next_request(now);
                if (!pick)
                    break;
                if (!send(*pick, now, timeout)) {
                    next_slot = now + busy_pause;
                    break;
                }
                // With a 1 ms interval and a wake-up 3.5 ms late, the first send leaves the slot
                // 2.5 ms behind, so it is set to `now`; one more request goes out and the slot is
                // then 1 ms ahead. Two requests leave instead of four.
                next_slot += interval;
                // Late by more than a slot (a slow wake-up): the pace goes on
                // from now rather than catching up in a burst.
                if (next_slot + interval < now)
                    next_slot = now;
            }
            // A target that answered after its last request is still in this queue; settle()
            // counts it only once.
            while (!finals_.empty() && finals_.front().at <= now) {
                settle(finals_.front().index);
                finals_.pop_front();
            }
            if (settled_ == state_.size())
                break;

            steady::time_point wake = now + longest_wait;
            if (next_first_ < state_.size() || !retries_.empty())
                wake = std::min(wake, next_slot);
            if (!retries_.empty())
                wake = std::min(wake, std::max(next_slot, retries_.front().at));
            if (!finals_.empty())
                wake = std::min(wake, finals_.front().at);
            // Rounded up, so that 0.3 ms waits 1 ms instead of returning before the deadline. A
            // wake time already past gives a negative count, which is raised to 0 before the cast
            // to unsigned.
            const auto wait = std::chrono::ceil<milliseconds>(wake - now).count();
            const Result<std::vector<std::uint32_t>> answered =
                echo_->collect(static_cast<std::uint32_t>(std::max<long long>(wait, 0)));
            if (!answered) {
                outcome_.error = answered.message();
                break;
            }
            for (const std::uint32_t index : *answered)
                echo_answered(index);
            take_arp_answers();

            now = steady::now();
            if (now >= next_table) {
                read_table(false);
                next_table = now + table_interval;
            }
            if (now >= next_report) {
                report_progress();
                next_report = now + report_interval;
            }
        }
        // Answers to the last ARP requests may still be on their way.
        take_arp_answers();
        read_table(true);
        report_progress();

        // First requests go out strictly in plan order, so the index of the next one is also the
        // number of addresses asked.
        outcome_.asked = next_first_;
        for (auto& [bits, device] : found_)
            outcome_.devices.push_back(device);
        return std::move(outcome_);
    }

private:
    // ARP is an extra: when it cannot be opened the reason is noted, arp_ stays null and the
    // search runs on echo alone.
    void open_arp()
    {
        if (plan_.adapter.empty() || !plan_.adapter_address || !system_.open_arp) {
            outcome_.arp_reason = "no adapter";
            return;
        }
        Result<std::unique_ptr<ArpProbe>> arp = system_.open_arp(plan_.adapter);
        if (!arp) {
            outcome_.arp_reason = arp.message();
            return;
        }
        arp_ = std::move(*arp);
        outcome_.arp_sent = true;
    }

    // First requests create an entry in the neighbour table each, which the
    // system keeps while it resolves the address; at most half the table's
    // free room is spent within any resolution time.
    void set_first_request_budget()
    {
        if (system_.neighbour_limit == 0 || !system_.neighbours)
            return;
        std::size_t used = 0;
        if (const auto table = system_.neighbours())
            used = table->size();
        // A limit of 1024 with 24 entries in use leaves room for 1000, a budget of 500. A table
        // already at its limit gives room 0 instead of wrapping round, and the minimum of 16 keeps
        // the search moving.
        const std::size_t room =
            system_.neighbour_limit > used ? system_.neighbour_limit - used : 0;
        budget_ = std::max<std::size_t>(room / 2, 16);
    }

    // Picks the target to ask now, or nothing. Due retries come before first requests. A retry is
    // taken off its queue here, so send() has to put it back when the system is busy; a first
    // request stays next until send() advances next_first_.
    std::optional<std::size_t> next_request(steady::time_point now)
    {
        while (!retries_.empty() && retries_.front().at <= now) {
            const std::size_t index = retries_.front().index;
            retries_.pop_front();
            if (!state_[index].answered && !state_[index].settled)
                return index;
        }
        if (next_first_ >= state_.size())
            return std::nullopt;
        // Only first requests younger than the resolution time count against the budget; retries
        // do not.
        while (!recent_firsts_.empty() && recent_firsts_.front() + resolution_time <= now)
            recent_firsts_.pop_front();
        if (recent_firsts_.size() >= budget_)
            return std::nullopt;
        return next_first_;
    }

    // Sends the request `index` is due; false when the system had no room.
    bool send(std::size_t index, steady::time_point now, milliseconds timeout)
    {
        TargetState& target = state_[index];
        const Ipv4Address address = plan_.targets[index];
        const BatchSend sent =
            echo_->send(static_cast<std::uint32_t>(index), address, timing_.timeout_ms);
        if (sent == BatchSend::busy) {
            // A first request needs no such step, as next_first_ has not moved and the same target
            // is picked again.
            if (target.sent > 0)
                retries_.push_front({index, now});
            return false;
        }
        const bool first = target.sent == 0;
        if (first) {
            ++next_first_;
            recent_firsts_.push_back(now);
        }
        // A refused address is given up at once, without retries, and its slot counts as used.
        if (sent == BatchSend::refused) {
            settle(index);
            return true;
        }
        // With one retry, the first request makes this 1, which is not above 1, so the target
        // queues for a retry; the second makes it 2 and the target goes to finals_. With no
        // retries the first request goes straight there.
        ++target.sent;
        if (arp_)
            (void)arp_->request(address, *plan_.adapter_address);
        if (target.sent <= timing_.retries)
            retries_.push_back({index, now + timeout});
        else
            finals_.push_back({index, now + timeout});
        return true;
    }

    // Counts each target once, however often it is called; run() ends when settled_ reaches the
    // number of targets.
    void settle(std::size_t index)
    {
        if (!state_[index].settled) {
            state_[index].settled = true;
            ++settled_;
        }
    }

    // Finds or creates the record of an address. Own-computer flag and configurations are filled
    // in on creation only. An echo overrides an earlier ARP answer, never the other way round.
    FoundDevice& entry(Ipv4Address address, AnsweredBy by)
    {
        auto [it, added] = found_.try_emplace(address.bits());
        FoundDevice& device = it->second;
        if (added) {
            device.address = address;
            device.by = by;
            device.this_computer = plan_.is_own(address);
            if (const auto holders = known_.holders.find(address); holders != known_.holders.end())
                device.configurations = holders->second;
        } else if (by == AnsweredBy::echo) {
            device.by = AnsweredBy::echo;
        }
        return device;
    }

    // Tests `answered`, not `settled`, so an echo arriving after the last time-out is still listed
    // while the search runs. Further echoes from the same target are ignored.
    void echo_answered(std::uint32_t index)
    {
        if (index >= state_.size() || state_[index].answered)
            return;
        state_[index].answered = true;
        settle(index);
        // A copy, because entry() changes the record in place. It lets an address already found by
        // ARP be reported again when the echo changes it.
        const FoundDevice before = found_.contains(plan_.targets[index].bits())
                                       ? found_[plan_.targets[index].bits()]
                                       : FoundDevice{};
        const FoundDevice& device = entry(plan_.targets[index], AnsweredBy::echo);
        if (!(device == before))
            observer_.found(device);
    }

    // A hardware address for `address`, from our ARP requests or from the
    // table; `confirmed`: it answered during this search.
    void hardware_address_seen(Ipv4Address address, const std::string& hardware, bool confirmed)
    {
        if (!index_of_.contains(address.bits()) || hardware.empty())
            return;
        // An unconfirmed row may only add to an address that has already answered; alone it does
        // not prove that a device is there now. Inserting into a std::map leaves `known` valid for
        // the test further down. Nothing is settled here, so echo requests to the address go on.
        const auto known = found_.find(address.bits());
        if (known == found_.end() && !confirmed)
            return;
        FoundDevice& device = entry(address, AnsweredBy::arp);
        auto& list = device.hardware_addresses;
        const bool new_one = std::ranges::find(list, hardware) == list.end();
        if (new_one)
            list.push_back(hardware);
        if (new_one || known == found_.end())
            observer_.found(device);
    }

    void take_arp_answers()
    {
        if (!arp_)
            return;
        for (const ArpAnswer& answer : arp_->collect())
            hardware_address_seen(answer.address, answer.hardware_address, true);
    }

    // A failed read during the search is passed over, as another follows; only the final one is
    // recorded in the outcome.
    void read_table(bool last)
    {
        if (!system_.neighbours)
            return;
        const Result<std::vector<NeighbourEntry>> table = system_.neighbours();
        if (!table) {
            if (last)
                outcome_.neighbour_error = table.message();
            return;
        }
        for (const NeighbourEntry& row : *table)
            if (row.resolved)
                hardware_address_seen(row.address, row.hardware_address, row.confirmed);
    }

    void report_progress()
    {
        // This computer's own addresses are listed but not counted as devices.
        std::size_t devices = 0;
        for (const auto& [bits, device] : found_)
            devices += device.this_computer ? 0 : 1;
        observer_.progress(next_first_, state_.size(), devices);
    }

    const SweepPlan& plan_;
    const KnownAddresses& known_;
    SweepSystem& system_;
    SweepObserver& observer_;
    SweepTiming timing_;

    std::unique_ptr<EchoBatch> echo_;
    std::unique_ptr<ArpProbe> arp_;
    std::vector<TargetState> state_;
    // Address bits to target index.
    std::unordered_map<std::uint32_t, std::size_t> index_of_;
    // Targets below this index have had their first request.
    std::size_t next_first_ = 0;
    std::size_t settled_ = 0;
    // The largest value stands for no limit, used when the table or its limit is unknown.
    std::size_t budget_ = static_cast<std::size_t>(-1);
    std::deque<steady::time_point> recent_firsts_;
    // Both are in time order: requests go out in order, with one time-out.
    std::deque<Deadline> retries_;
    // Targets whose last request is out, waiting to be given up.
    std::deque<Deadline> finals_;
    // Keyed by address bits, which gives the outcome its address order.
    std::map<std::uint32_t, FoundDevice> found_;
    SweepOutcome outcome_;
};

} // namespace

SweepSystem system_sweep()
{
    // The probes and the table are opened or read when the search calls for them; the limit is
    // read here, once.
    SweepSystem system;
    system.open_echo = [] { return open_echo_batch(); };
    system.open_arp = [](const std::string& adapter) { return open_arp_probe(adapter); };
    system.neighbours = [] { return read_neighbour_table(); };
    system.neighbour_limit = neighbour_table_limit();
    return system;
}

SweepOutcome run_sweep(const SweepPlan& plan, const KnownAddresses& known, SweepSystem& system,
                       SweepObserver& observer, const SweepTiming& timing)
{
    return Sweep(plan, known, system, observer, timing).run();
}

} // namespace trellan

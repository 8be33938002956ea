/*
 * Builds the statistics window's text for one side of a battle and counts the losses and damage
 * behind it. buildLossesText joins the blocks in a fixed order, each made by a helper that gets
 * its captions through the lookup passed in. The add methods only count and sum; totals and
 * averages are worked out when the text is built.
 */
#include "TLBattleLosses.h"

#include <cmath>

namespace
{
StringW number(long long value) { return utf8ToUtf16(std::to_string(value)); }

const char* causeKey(std::int32_t cause)
{
    switch (cause)
    {
    case LC_MISSILE:
        return "IDS_BY_MISSILE";
    case LC_TORPEDO:
        return "IDS_BY_TORPEDO";
    case LC_BOMB:
        return "IDS_BY_BOMB";
    // LC_NONE and LC_OTHER_WEAPON have no phrase, so the ship's line ends after its name.
    default:
        return nullptr;
    }
}

StringW namedBlock(const std::vector<TLBattleLosses::Named>& losses, bool othersSide, const TLTextLookup& text)
{
    StringW out = text("IDS_SHIPS1") + u": " + number(static_cast<long long>(losses.size())) + u"\n";
    for (const TLBattleLosses::Named& loss : losses)
    {
        out += loss.text;
        if (const char* key = othersSide ? causeKey(loss.cause) : nullptr)
            out += u" " + text(key);
        out += u".\n";
    }
    return out;
}

StringW countedBlock(const std::string& headerKey, const TLBattleLosses::CountMap& losses, bool othersSide,
                     const TLTextLookup& text)
{
    // The header stands before the rows but needs their sum, so the rows gather in a string of
    // their own. An empty map still yields the header, with 0.
    long long total = 0;
    StringW lines;
    for (const auto& [type, entry] : losses)
    {
        (void)type;
        total += entry.count;
        lines += entry.label + u" (" + number(entry.count) + u")";
        if (othersSide && entry.countWithCause > 0)
            lines += u". " + text("IDS_INCLUDING_BY_PLAYER") + u" " + number(entry.countWithCause);
        lines += u".\n";
    }
    return u"\n" + text(headerKey) + u": " + number(total) + u"\n" + lines;
}

StringW damagedBlock(const TLDamageTally& damaged, const TLTextLookup& text)
{
    // Indexed by kind, so the order must stay that of SHIPS, AIRCRAFT and GROUND.
    static const char* const LABELS[] = {"IDS_SHIPS2", "IDS_PLANES2", "IDS_BUILDINGS2"};
    StringW lines;
    for (std::size_t kind = 0; kind < damaged.count.size(); ++kind)
    {
        const std::int32_t count = damaged.count[kind];
        if (count <= 0)
            continue;
        // Three units whose fractions sum to 2.0 give 66.67, shown as 66%.
        const auto average = static_cast<long long>(std::floor(100.0 * damaged.healthSum[kind] / count));
        lines += text(LABELS[kind]) + u": " + number(count) + u". " + text("IDS_AVG_HEALTH_LEFT") + u": " +
                 number(average) + u"%.\n";
    }
    if (lines.empty())
        return StringW();
    return u"\n" + text("IDS_DAMAGED_UNITS_AND_BUILDINGS") + u":\n" + lines;
}

StringW commandersBlock(const std::vector<StringW>& commanders, const TLTextLookup& text)
{
    if (commanders.empty())
        return StringW();
    StringW out =
        u"\n" + text("IDS_COMMANDERS_KILLED") + u": " + number(static_cast<long long>(commanders.size())) + u"\n";
    for (const StringW& commander : commanders)
        out += commander + u".\n";
    return out;
}
}

void TLBattleLosses::Counted::add(const StringW& newLabel, bool caused)
{
    // The latest label replaces the one before, so one type shows one name however many were lost.
    label = newLabel;
    ++count;
    if (caused)
        ++countWithCause;
}

void TLDamageTally::add(int kind, float fraction)
{
    // A fraction equal to WHOLE still counts as damaged. The kind is checked before it becomes an
    // unsigned index.
    if (kind < 0 || kind > GROUND || fraction > WHOLE)
        return;
    ++count[static_cast<std::size_t>(kind)];
    healthSum[static_cast<std::size_t>(kind)] += fraction;
}

StringW buildLossesText(const TLBattleLosses& losses, int side, bool showBuildings, const TLDamageTally& damaged,
                        const TLTextLookup& text)
{
    // Any side but 1 reads slot 0. The damage tally has no slots by side, so the caller must pass
    // the one of the same side.
    const std::size_t index = side == 1 ? 1 : 0;
    const bool othersSide = index == 0;
    StringW out = namedBlock(losses.namedLosses[index], othersSide, text);
    out += countedBlock("IDS_PLANES1", losses.typeLosses[index], othersSide, text);
    if (showBuildings && !losses.buildingLosses.empty())
        out += countedBlock("IDS_BUILDINGS1", losses.buildingLosses, othersSide, text);
    out += damagedBlock(damaged, text);
    out += commandersBlock(losses.killedCommanders[index], text);
    return out;
}

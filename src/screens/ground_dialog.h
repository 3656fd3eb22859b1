#pragma once
// The Ground & Stacking dialog: free space, a height above perfect ground
// (with the elevation angle at which the gain is taken) or a stacked pair.

namespace qv {

struct App;

// The three field values in the large display unit and degrees.
struct GroundFields {
    float height = 0.0f;
    float elevation = 0.0f;
    float stacking = 0.0f;
};

// Keeps the three values consistent after field 1, 2 or 3 changed; lastElevation
// is the elevation remembered for the next time a height is entered.
void applyGroundRules(GroundFields& fields, int changedField, float& lastElevation);

// The "g" command.
void groundDialog(App& app);

} // namespace qv

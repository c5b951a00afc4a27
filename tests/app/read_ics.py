#!/usr/bin/python3
# Prints the events of an .ics file as JSON, read by Python's icalendar: an
# independent reader of what the calendar exports.
import json
import sys

from icalendar import Calendar

with open(sys.argv[1], "rb") as f:
    cal = Calendar.from_ical(f.read())
events = []
for e in cal.walk("VEVENT"):
    start = e.decoded("dtstart")
    end = e.decoded("dtend") if "dtend" in e else None
    events.append({
        "uid": str(e.get("uid")),
        "start": start.strftime("%Y-%m-%d %H:%M"),
        "end": end.strftime("%Y-%m-%d %H:%M") if end else None,
        "summary": str(e.get("summary", "")),
        "description": str(e.get("description", "")),
        "rrule": e["rrule"].to_ical().decode() if "rrule" in e else "",
    })
print(json.dumps(events))
